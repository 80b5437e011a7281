#include "shell/app.h"

#if defined(GLIMVANE_OWN_ENTRY_POINT)
// The MinGW build starts here instead of in the C runtime's start-up code, which would add
// about 10 KB that Glimvane never uses: command-line parsing, thread-local storage and
// floating-point set-up, crashes turned into signals, and the run-time fixing of data imported
// without dllimport (which the link refuses instead, with --disable-auto-import). The one part
// it needs, the constructors of its global objects, GCC's own __main runs.
extern "C" void __main();

// __main hands each global object's destructor to atexit. Glimvane only ever ends through
// ExitProcess, which runs no such handler: there is nothing to keep them for.
extern "C" int atexit(void (*)())
{
    return 0;
}

extern "C" void GlimvaneEntry()
{
    __main();
    RunGlimvane(GetModuleHandleW(nullptr));
}
#else
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    RunGlimvane(instance);
}
#endif
