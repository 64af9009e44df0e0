/*
 * Starts a Python server for a test and fetches URLs from it. Constructing an OperatorService
 * builds the command line and hands it to the ServerProcess member, whose port then goes into
 * base(), a prefix ending in a slash to which tests append their paths. Fetch makes one request
 * with a fresh curl handle, collects the answer through AppendTo and returns status and body
 * together. The two halves share no state; a test joins them through the URL.
 */
#pragma once
// The local operator service (tools/operator-service) as a child process for one test, on
// an ephemeral port of 127.0.0.1 (a ServerProcess: stopped and reaped with the object). Plus a
// small blocking libcurl GET/POST for checking requests against it.

#include <curl/curl.h>

#include <string>
#include <vector>

#include "../transport/ServerProcess.h"

namespace quill::test {

class OperatorService {
 public:
  explicit OperatorService(const std::string& settingsFile = "",
                           const std::vector<std::string>& extraArguments = {})
      : process_(Arguments(settingsFile, extraArguments)) {}

  int port() const { return process_.port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

 private:
  static std::vector<std::string> Arguments(const std::string& settingsFile,
                                            const std::vector<std::string>& extraArguments) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  QUILL_SOURCE_DIR "/tools/operator-service/operator_service.py"};
    // An empty name adds no flag at all. With "s.json" and the extras {"--cert", "c"} the command
    // ends in --settings s.json --cert c.
    if (!settingsFile.empty()) {
      argv.push_back("--settings");
      argv.push_back(settingsFile);
    }
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    return argv;
  }

  ServerProcess process_;
};

struct Fetched {
  // Stays 0 when the transfer fails, because the response code is read only after CURLE_OK.
  long status = 0;
  std::string body;
};

inline std::size_t AppendTo(char* data, std::size_t size, std::size_t n, void* out) {
  // libcurl takes a returned count other than size * n as a write error and ends the transfer.
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Blocking, for tests only.
inline Fetched Fetch(const std::string& url, const std::string* postBody = nullptr,
                     const std::vector<std::string>& headers = {}) {
  Fetched result;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendTo);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (postBody) {
    // libcurl keeps this pointer without copying, so the body must live until the transfer is
    // done. The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
  }
  if (curl_easy_perform(curl) == CURLE_OK)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return result;
}

}  // namespace quill::test
