#include "app/far-hand-client/implementation/app/main_routine.h"

#include <iostream>

#include <boost/filesystem/operations.hpp>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/application.h"
#include "app/far-hand-client/implementation/app/display_lost.h"
#include "app/far-hand-client/implementation/app/pre_process.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/version.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "base/config/config.h"
#include "base/config/ini_loader.h"
#include "base/config/ini_parser.h"
#include "base/datetime/date_time.h"
#include "base/log/logger.h"
#include "base/log/log_file.h"
#include "libs/platform-utils/platform_dirs.h"

namespace vuri {
namespace farhand {
namespace {

const wchar_t kDataFolderKey[] = L"Ядро.Сервер приложений.КаталогДанных";
const char kDisplayName[] = "Фархэнд";
// The user's settings of the client ("[Фархэнд.Сеть]" with "АдресСервера=...",
// and so on), read once at start-up from the data folder.
const char kSettingsFileName[] = "far-hand-client.ini";

}  // namespace

static void LoadSettingsFile() noexcept {
  try {
    const boost::filesystem::path folder = GetAppDataFolder(IPlatformDirs::Create());
    const boost::filesystem::path file = folder / kSettingsFileName;
    if (!boost::filesystem::is_regular_file(file)) return;
    IniParser parser(file.wstring(), false);
    FillConfig(parser, folder.wstring(), L"");
    FH_LOG(kInfo, L"Settings read from %1%", file.wstring());
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Unable to read the settings file: %1%", ExceptionText(e));
  } catch (...) {
  }
}

void ReconfigureLogger() noexcept {
  try {
    const boost::filesystem::path folder = GetAppDataFolder(IPlatformDirs::Create());
    Config::Instance().Set(kDataFolderKey, folder.wstring());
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
  LoadSettingsFile();
  BoostCommandLineParser parser(argc, argv);
  ProgramOptions options(parser.GetProgramOptionsData());
  options.LogParams();
  const ProgramOptionsData& data = options.GetData();
  if (data.version) {
    std::cout << VersionToString(kClientVersion) << '\n' << std::flush;
    return 0;
  }

  PreProcess pre_process(argc, argv, kApplicationName, kDisplayName);
  if (std::optional<int> code = pre_process.Process()) return *code;

  // From here on threads talk to the X server; its loss ends the client in
  // one place.
  EndOnDisplayLoss();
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
  HoldWhileDisplayLossEnds();
  return result;
}

}  // namespace farhand
}  // namespace vuri
