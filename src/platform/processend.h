#pragma once
// The end of a program that has used the sound server.

namespace kadrin {

// Ends the process with Code once every object of the program is gone:
// flushes the standard streams, lets the leak checker look (in sanitizer
// builds) and leaves without running the destructors of static objects.
// The sound system's own static connection to the server tears itself
// down at exit without holding its lock while its thread still runs; now
// and then that aborts a program that has done everything right.
[[noreturn]] void EndProcess(int Code);

}  // namespace kadrin
