#pragma once

namespace vuri {
namespace farhand {

// Points the log at the per-user data folder and the "FarhandClient_<time>"
// file prefix; a failure is logged and start-up goes on.
void ReconfigureLogger() noexcept;

// The client's main routine; returns the exit code. When the X server goes
// away it does not return: the process ends with kDisplayLostExitStatus
// (display_lost.h).
int main_impl(int argc, const char* const* argv);

}  // namespace farhand
}  // namespace vuri
