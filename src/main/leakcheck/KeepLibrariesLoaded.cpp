// AddressSanitizer builds of the program only. Mesa's driver, which the
// window's GL library unloads when the window closes, holds a few allocations
// in its globals. Unloaded, it leaves them unreachable and their stacks
// without a library name, so the suppressions by library name
// (tests/lsan.supp) cannot match them and every run ends as a leak. Unloading
// nothing keeps every library mapped until exit: what their globals hold
// stays reachable, and a real leak in one is named by its library.
extern "C" int dlclose(void*) {
    return 0;
}
