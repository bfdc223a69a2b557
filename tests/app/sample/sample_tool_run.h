/*
 * Starts the tool as a child process with both output streams on one pipe, drains the pipe, then
 * waits for the child, so Output holds stdout and stderr in the order written.
 */
#pragma once
// Runs the kordal_sample tool with arguments and collects its exit status and what it
// wrote to stdout and stderr.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kordal::sample::testing {

struct TToolRun {
  int ExitStatus = -1;
  std::string Output;
};

inline TToolRun RunSampleTool(std::vector<std::string> args) {
  std::string path = KORDAL_SAMPLE_TOOL;
  std::vector<char*> argv{path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe[2];
  // The child's copies on 1 and 2 survive exec; the pipe's own descriptors do not.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  TToolRun run;
  char buffer[4096];
  // Reading to the end before waitpid keeps a child with much output from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.Output.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  if (started != 0) throw std::runtime_error("cannot start " + path);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal yields -1.
  run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace kordal::sample::testing
