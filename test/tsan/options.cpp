// The thread sanitizer's options for threads_test, read when the program starts: the reports
// the suppression file leaves out, and a failing exit code for any other.
extern "C" const char* __tsan_default_options() {
  return "suppressions=" VM_TSAN_SUPPRESSIONS " halt_on_error=0 exitcode=66 second_deadlock_stack=1";
}
