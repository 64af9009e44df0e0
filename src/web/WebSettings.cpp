#include "web/WebSettings.h"

#include "engine/runtime/World.h"
#include "host/Settings.h"

namespace quill::web {

WebSettings WebSettings::Defaults() {
  WebSettings s;
  s.apiUrl = "http://127.0.0.1:18880/";
  s.payReturnLink = "quillpay://127.0.0.1:20000/pay/return";
  s.aesKey = "Qu1llW3bAesK3y16";
  s.aesIv = "Qu1llW3bAes1V016";
  s.signKey = "Qu1llS1gn11";
  return s;
}

WebSettings WebSettings::Current() {
  WebSettings s = Defaults();
  if (engine::World::CurrentOrNull()) {
    const host::Settings& settings = host::Settings::Instance();
    s.apiUrl = settings.GetString("web.apiUrl", s.apiUrl);
    s.payReturnLink = settings.GetString("web.payReturnLink", s.payReturnLink);
    s.aesKey = settings.GetString("web.aesKey", s.aesKey);
    s.aesIv = settings.GetString("web.aesIv", s.aesIv);
    s.signKey = settings.GetString("web.signKey", s.signKey);
    s.tokenFolder = settings.GetString("web.tokenFolder", s.tokenFolder);
    s.tokenKeyring = settings.GetBool("web.tokenKeyring", s.tokenKeyring);
  }
  if (!s.apiUrl.empty() && s.apiUrl.back() != '/') s.apiUrl += '/';
  return s;
}

}  // namespace quill::web
