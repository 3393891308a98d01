// Counting stand-ins for the functions of the simulated machine's seam: each call adds
// one to clSimMachine::seamCalls and goes on to the machine's own function. A test shows
// with it that an operation makes no request at all of the machine.
#pragma once

#include <windows.h>

#include "tests/simmachine/Clsimmachine.h"

// For a function known when the program is built (an export of a fake library):
// &clSimCounted<&Function>::Call stands in for &Function.
template <auto Fn>
struct clSimCounted;

template <class R, class... A, R(WINAPI* Fn)(A...)>
struct clSimCounted<Fn> {
  static R WINAPI Call(A... args) {
    if (clSimMachine* machine = clSimMachine::Current()) ++machine->seamCalls;
    return Fn(args...);
  }
};

// The same for a function of the C calling convention (ASPI's exports).
template <auto Fn>
struct clSimCountedC;

template <class R, class... A, R(__cdecl* Fn)(A...)>
struct clSimCountedC<Fn> {
  static R __cdecl Call(A... args) {
    if (clSimMachine* machine = clSimMachine::Current()) ++machine->seamCalls;
    return Fn(args...);
  }
};
