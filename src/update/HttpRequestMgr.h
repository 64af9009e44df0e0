#pragma once
// The scripts' HTTP download manager: HttpRequestMgr.Instance, or further instances made
// by scripts, each counting its ids from 1.

#include <string>

#include "engine/runtime/Singletion.h"
#include "update/HttpDownloadRequests.h"

namespace quill::update {

class HttpRequestMgr : public HttpDownloadRequests, public engine::Singletion<HttpRequestMgr> {
 public:
  using engine::Singletion<HttpRequestMgr>::Instance;

  // A base address that scripts store and read back; the manager never uses it.
  std::string resServerUrl;
};

}  // namespace quill::update
