// The start of Gravolt, shared by the program and its test build: the single-instance
// test (a running Gravolt's application window is restored and brought to the front,
// and this process ends), then the application object titled "FAT32 Format", the main
// form and the message loop. An exception that reaches this function is shown in the
// application's error box (with its text, or an empty one) and ends the program.
#pragma once

// The application title by which a running Gravolt is found.
extern const wchar_t kGravoltTitle[];

// Runs the program; its exit code.
int RunGravolt();
