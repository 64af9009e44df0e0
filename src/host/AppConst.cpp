#include "host/AppConst.h"

namespace quill {

std::string AppConst::UserId;
int AppConst::SocketPort = 0;
std::string AppConst::SocketAddress;

}  // namespace quill
