#include "app/far-hand-client/implementation/app/main_routine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/application.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/version.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "base/config/config.h"
#include "base/datetime/date_time.h"
#include "base/log/logger.h"
#include "base/log/log_file.h"

namespace vuri {
namespace farhand {
namespace {

const wchar_t kDataFolderKey[] = L"Ядро.Сервер приложений.КаталогДанных";

std::filesystem::path AppDataFolder() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".Farhand";
}

}  // namespace

void ReconfigureLogger() noexcept {
  try {
    Config::Instance().Set(kDataFolderKey, AppDataFolder().wstring());
    log::Logger::Instance().ResetGlobalPipeline();
    const std::wstring time = DateTime::Now().ToString(L"%H-%M-%S");
    logging::SetLogFilePrefix(Format(L"%1%_%2%", std::wstring(L"FarhandClient"), time));
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Unable to reconfigure the logger: %1%", ExceptionText(e));
  } catch (...) {
  }
}

int main_impl(int argc, const char* const* argv) {
  ReconfigureLogger();
  BoostCommandLineParser parser(argc, argv);
  ProgramOptions options(parser.GetProgramOptionsData());
  options.LogParams();
  const ProgramOptionsData& data = options.GetData();
  if (data.version) {
    std::cout << VersionToString(kClientVersion) << '\n' << std::flush;
    return 0;
  }

  ApplicationCreateInfo info;
  info.version = kClientVersion;
  info.gui.title = kApplicationName;
  info.gui.forced_rendering_type = data.forced_rendering_type;
  info.configuration.wait_events = !data.poll_events;
  int result = 1;
  {
    std::unique_ptr<Application> application = Application::Create<AppController>(std::move(info), data);
    if (!application) {
      FH_LOG(kError, L"Could not instantiate Application");
    } else {
      result = application->Exec();
    }
  }
  return result;
}

}  // namespace farhand
}  // namespace vuri
