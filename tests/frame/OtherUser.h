// Other users of the machine, played for real by the tests that need them:
// nobody, a second unprivileged user the test makes up (a user id without an
// account is all the kernel asks for), and processes running as either. Run
// by root in a private /tmp (PrivateTmp.h), whose namespaces those processes
// share.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace probetest {

struct User {
  uid_t uid;
  gid_t gid;
  std::string name;
};

inline User Root() { return {0, 0, "root"}; }

inline User Nobody() {
  const passwd* pw = getpwnam("nobody");
  return pw ? User{pw->pw_uid, pw->pw_gid, "nobody"} : User{65534, 65534, "nobody"};
}

// A second unprivileged user, without an account.
inline User Stranger() { return {47011, 47011, "uid 47011"}; }

// In a child process: becomes u with all its ids and no supplementary groups.
inline bool BecomeUser(const User& u) {
  if (u.uid == 0) return true;
  return setgroups(0, nullptr) == 0 && setresgid(u.gid, u.gid, u.gid) == 0 && setresuid(u.uid, u.uid, u.uid) == 0;
}

// A process of user u, forked from the test: it runs setup, reports its
// result (an int, e.g. the id of a segment it made; -1000 when it could not
// become u) and then holds whatever it made (descriptors, attached segments)
// until Release. It ends with _exit, releasing nothing itself. It keeps no
// descriptor of the test's but its own two.
class UserProcess {
 public:
  UserProcess(const User& u, const std::function<int()>& setup) {
    int ready[2], hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(hold, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // Only its own descriptors: one it inherited (the input of a probe the
      // test drives, say) would otherwise stay open for as long as it holds.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != ready[1] && fd != hold[0]) close(fd);
      const int32_t result = BecomeUser(u) ? setup() : -1000;
      if (write(ready[1], &result, sizeof result) != sizeof result) _exit(1);
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    int32_t result = -1001;
    if (pid_ > 0 && read(ready[0], &result, sizeof result) == sizeof result) result_ = result;
    close(ready[0]);
  }
  ~UserProcess() { Release(); }
  UserProcess(const UserProcess&) = delete;
  UserProcess& operator=(const UserProcess&) = delete;

  int Result() const { return result_; }
  pid_t Pid() const { return pid_; }
  void Release() {
    if (hold_ >= 0) close(hold_);
    hold_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  int result_ = -1001;
};

// Runs body as user u in a child process and returns its result.
inline int AsUser(const User& u, const std::function<int()>& body) {
  UserProcess p(u, body);
  return p.Result();
}

}  // namespace probetest
