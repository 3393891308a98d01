// The window messages of the installer's own program, handled while a setup run works
// on the GUI thread, so that its window stays responsive between the steps.
#pragma once

// Handles every pending message: through the application object when there is one,
// else directly.
void ProcessPendingMessages();
