/*
 * Defines the mutable statics, empty or zero until assigned, and builds the framework folder path.
 */
#include "host/AppConst.h"

#include "host/AppPaths.h"

namespace quill::host {

std::string AppConst::UserId;
int AppConst::SocketPort = 0;
std::string AppConst::SocketAddress;

std::string AppConst::FrameworkRoot() {
  return AppPaths::AppDataPath() + "/Quillwork";
}

}  // namespace quill::host
