// Linked into every test program. The address sanitizer's tracking of
// dynamic thread-local storage misreads the blocks of the OpenGL driver's
// libraries, and the leak check at exit then crashed now and then while
// scanning them ("Tracer caught signal 11"). Nothing of ours lives in
// dynamic thread-local storage, so the leak check loses nothing without it.
// Settings in ASAN_OPTIONS still apply on top of these.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
