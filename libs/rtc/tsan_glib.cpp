// Under ThreadSanitizer: GLib, GObject and libnice synchronise through
// primitives the sanitizer cannot see (futexes, the slice allocator), and
// usrsctp hands its buffers between threads through paths it does not see
// either, so it would report their internal hand-offs as races. Calls made from inside those
// libraries are not checked; our own code still is, and every hand-off between
// our threads goes through std::mutex.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libnice.so.10\n"
         "called_from_lib:libusrsctp.so.2\n";
}
#endif

namespace rtc::detail {
// Called by the connection code so that a static link keeps this file.
void KeepTsanSuppressions() {}
}  // namespace rtc::detail
