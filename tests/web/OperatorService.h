#pragma once
// The local operator service (tools/operator-service) as a child process for one test, on
// an ephemeral port of 127.0.0.1; stopped (stdin closed, then SIGTERM) and reaped with the
// object. Plus a small blocking libcurl GET/POST for checking requests against it.

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::test {

class OperatorService {
 public:
  explicit OperatorService(const std::string& settingsFile = "",
                           const std::vector<std::string>& extraArguments = {}) {
    std::vector<std::string> argv{"/usr/bin/python3",
                                  QUILL_SOURCE_DIR "/tools/operator-service/operator_service.py"};
    if (!settingsFile.empty()) {
      argv.push_back("--settings");
      argv.push_back(settingsFile);
    }
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> args;
      for (auto& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    output_ = fdopen(out[0], "r");
    char line[256];
    while (fgets(line, sizeof line, output_) != nullptr)
      if (std::sscanf(line, "port %d", &port_) == 1) return;
    Stop();
    throw std::runtime_error("the operator service did not name its port");
  }
  ~OperatorService() { Stop(); }
  OperatorService(const OperatorService&) = delete;
  OperatorService& operator=(const OperatorService&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    close(stdin_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (output_ != nullptr) fclose(output_);
    pid_ = 0;
  }

  pid_t pid_ = 0;
  int stdin_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

struct Fetched {
  long status = 0;
  std::string body;
};

inline std::size_t AppendTo(char* data, std::size_t size, std::size_t n, void* out) {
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
