#pragma once

namespace tindral {

// The process entry point: single instance, the host and the event loop. Returns the exit code.
int run(int argc, char** argv);

}  // namespace tindral
