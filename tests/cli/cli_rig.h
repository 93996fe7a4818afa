// The command line run in this process (parse and command, output captured) or as the real
// binary in a child process, in a scratch directory made current for the test.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "support/bytes.h"
#include "support/scratch_directory.h"

namespace calcport::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome Calcport(const std::vector<std::string>& args) {
  Outcome run;
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
  if (!parsed.line) {
    run.status = parsed.status;
    (parsed.status == 0 ? run.out : run.err) = parsed.text;
    return run;
  }
  const cli::CommandStreams streams{[&](std::string_view text) { run.out += text; },
                                    [&](std::string_view text) { run.err += text; }, false};
  run.status = cli::RunCommand(*parsed.line, streams);
  return run;
}

// A program started in the background with standard output and error in files of `dir`, and
// with a file-size limit in bytes when one is given.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::filesystem::path& dir, const std::string& tag, rlim_t fileSizeLimit = 0)
      : out_(dir / (tag + ".out")), err_(dir / (tag + ".err")) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (fileSizeLimit != 0) {
        const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
      }
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Signal(int signal) { ::kill(pid_, signal); }

  // The exit status, or -1 when it has not ended within the limit (it is then killed).
  int Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Out() const { return Text(out_); }
  std::string Err() const { return Text(err_); }

 private:
  static std::string Text(const std::filesystem::path& path) {
    const Bytes bytes = ReadAll(path.string());
    return std::string(bytes.begin(), bytes.end());
  }

  pid_t pid_ = -1;
  bool done_ = false;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

}  // namespace calcport::testing
