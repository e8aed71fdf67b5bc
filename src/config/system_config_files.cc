/*
 * Finds passgen's config files through the environment and reads them whole. The constructor
 * settles the list of paths once; read() and places() work from that list and do not look at the
 * environment again. Each path goes through read_one(), which has one form for Windows and one for
 * other systems and tells apart a text, a missing file and a problem. The first problem ends the
 * reading, and nothing read before it is returned.
 */
#include "passgen/config/system_config_files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#ifdef _WIN32
#include <direct.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// An unset variable and an empty one look the same to the caller. The value is copied because a
// later change to the environment may overwrite what getenv() points to.
std::string environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
  return value == nullptr ? std::string() : std::string(value);
}

std::string reason(int error) {
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
}

std::string cannot_read(const std::string& shown, int error) {
  return std::string("cannot read config file ").append(shown).append(": ").append(reason(error));
}

#ifndef _WIN32
// A mode's permission bits as chmod takes them: "0664", "1777".
std::string octal(unsigned mode) {
  // Filled from the last digit back, three bits at a time. Four digits take the low twelve bits,
  // so the file type above them falls away: 0100664 gives "0664".
  std::string text(4, '0');
  for (std::size_t i = 4; i-- > 0; mode >>= 3U) {
    text[i] = static_cast<char>('0' + (mode & 7U));
  }
  return text;
}

// File descriptors closed when they go.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // A failed open() leaves a negative number here, which there is nothing to close for.
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  // A copy would close the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Why a file or folder that others could change is not trusted, if it is
// not: it must belong to this user or root, and only its owner may write it.
std::optional<std::string> untrusted(const struct stat& status, const std::string& what) {
  if (status.st_uid != getuid() && status.st_uid != 0) {
    return what + " belongs to user " + std::to_string(status.st_uid) + ", neither you nor root";
  }
  // Checked for root's files too. Mode 0644 passes; 0664 is refused for the group's write bit, and
  // a folder of mode 1777 is refused despite its sticky bit.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "others than its owner can write " + what + " (mode " + octal(status.st_mode) + ")";
  }
  return std::nullopt;
}

// "/etc/passgen/config.toml" gives "/etc/passgen", "/config.toml" gives "/", and a bare
// "config.toml" gives "." for the current folder.
std::string folder_of(const std::string& file) {
  const auto end = file.rfind('/');
  if (end == std::string::npos) {
    return ".";
  }
  return end == 0 ? "/" : file.substr(0, end);
}

// The file's text, nothing when it is not there, or why it cannot be used.
// Opened first and checked through the descriptor, so what is checked is
// what is read; without waiting, so a FIFO in its place cannot hang passgen.
std::variant<std::optional<std::string>, std::string> read_one(const std::string& file,
                                                               bool must_exist) {
  // Built before the file is opened, so that no other library call comes between a failure and the
  // reading of errno.
  const std::string shown = std::string("'").append(visible_path(file)).append("'");
  const Descriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // ENOTDIR means that a part of the path is not a folder, so the file cannot be there either. A
    // file that must exist gets an error in both cases.
    if (!must_exist && (errno == ENOENT || errno == ENOTDIR)) {
      return std::optional<std::string>();
    }
    return cannot_read(shown, errno);
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    return cannot_read(shown, errno);
  }
  // Opening a folder or a FIFO for reading can succeed, so the type is checked before anything is
  // read.
  if (!S_ISREG(status.st_mode)) {
    return "config file " + shown + " is not a regular file";
  }
  const std::string refusal = "refusing config file " + shown + ": ";
  const std::string weak = ", and a changed file could make every password weak";
  if (auto why = untrusted(status, "it")) {
    return refusal + *why + weak;
  }
  // The folder counts as well as the file: whoever can write in it can put another file under the
  // same name, whatever the old file's mode.
  const std::string folder = folder_of(file);
  struct stat folder_status {};
  if (stat(folder.c_str(), &folder_status) != 0) {
    return cannot_read(shown, errno);
  }
  if (auto why = untrusted(folder_status, "its folder '" + visible_path(folder) + "'")) {
    return refusal + *why + weak;
  }
  // Compared before the buffer is made, so the size reported for the file cannot ask for more
  // memory than the limit. A file of exactly 1048576 bytes is still read.
  if (static_cast<std::size_t>(status.st_size) > largest_config_file) {
    return "config file " + shown + " is over 1 MB";
  }
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    // read() may return fewer bytes than asked for, so each turn goes on from `done`; a signal
    // merely repeats the call.
    const auto count = ::read(fd.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return cannot_read(shown, errno);
    }
    if (count == 0) {
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  // If the file shrank after its size was taken, this cuts off the zero bytes that were never
  // filled.
  text.resize(done);
  // The optional is spelled out because a bare string would select the variant's other alternative
  // and pass for a problem.
  return std::optional<std::string>(std::move(text));
}
#else
// Windows: read as it is; its folders' access lists are not checked.
std::variant<std::optional<std::string>, std::string> read_one(const std::string& file,
                                                               bool must_exist) {
  const std::string shown = std::string("'").append(visible_path(file)).append("'");
  std::FILE* stream = std::fopen(file.c_str(), "rb");  // NOLINT(cppcoreguidelines-owning-memory)
  if (stream == nullptr) {
    if (!must_exist && errno == ENOENT) {
      return std::optional<std::string>();
    }
    return cannot_read(shown, errno);
  }
  std::string text;
  std::array<char, 4096> block{};
  std::size_t count = 0;
  while ((count = std::fread(block.data(), 1, block.size(), stream)) > 0) {
    text.append(block.data(), count);
    // The size is not asked for beforehand, so it is checked after each block; the text goes past
    // the limit by one block at most.
    if (text.size() > largest_config_file) {
      std::fclose(stream);  // NOLINT(cppcoreguidelines-owning-memory)
      return "config file " + shown + " is over 1 MB";
    }
  }
  // fread() returns 0 both at the end and on an error. The flag must be taken before fclose(),
  // after which the stream is gone.
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);  // NOLINT(cppcoreguidelines-owning-memory)
  if (failed) {
    return cannot_read(shown, errno);
  }
  return std::optional<std::string>(std::move(text));
}
#endif

}  // namespace

SystemConfigFiles::SystemConfigFiles() {
  const std::string named = environment("PASSGEN_CONFIG");
  if (named == "/dev/null") {
    return;  // none, as --no-config: for scripts and tests
  }
  if (!named.empty()) {
    // The named file stands alone: neither the machine's file nor the user's is added.
    files_ = {named};
    named_ = true;
    return;
  }
#ifdef _WIN32
  const std::string app_data = environment("APPDATA");
  if (!app_data.empty()) {
    files_ = {app_data + "\\passgen\\config.toml"};
  }
#else
  files_ = {"/etc/passgen/config.toml"};
  // As the XDG base directory specification has it: a relative path is
  // ignored.
  const std::string config_home = environment("XDG_CONFIG_HOME");
  const std::string home = environment("HOME");
  // If XDG_CONFIG_HOME is "conf" and HOME is "/home/u", the first is passed over and
  // /home/u/.config/passgen/config.toml is used. With neither absolute, only the machine's file is
  // left.
  if (config_home.starts_with('/')) {
    files_.push_back(config_home + "/passgen/config.toml");
  } else if (home.starts_with('/')) {
    files_.push_back(home + "/.config/passgen/config.toml");
  }
#endif
}

std::variant<std::vector<ConfigText>, std::string> SystemConfigFiles::read() const {
  std::vector<ConfigText> texts;
  for (const std::string& file : files_) {
    auto text = read_one(file, named_);
    if (auto* problem = std::get_if<std::string>(&text)) {
      return std::move(*problem);
    }
    // An empty optional is a missing file, which is skipped; the others keep the order of files_.
    if (auto& found = std::get<std::optional<std::string>>(text)) {
      texts.push_back({file, std::move(*found)});
    }
  }
  return texts;
}

std::string SystemConfigFiles::current_folder() const {
  std::string folder(256, '\0');
  for (;;) {
#ifdef _WIN32
    const char* found = _getcwd(folder.data(), static_cast<int>(folder.size()));
#else
    const char* found = getcwd(folder.data(), folder.size());
#endif
    if (found != nullptr) {
      // The buffer is usually longer than the path, so it is cut at the terminating zero.
      folder.resize(std::char_traits<char>::length(folder.c_str()));
      return folder;
    }
    // Only a buffer that is too small is worth another try. A path of 300 characters fails at 256
    // bytes and fits at 512; doubling stops once 1048576 bytes have failed.
    if (errno != ERANGE || folder.size() >= std::size_t{1} << 20U) {
      return "";
    }
    folder.resize(folder.size() * 2);
  }
}

std::string SystemConfigFiles::places() const {
  std::string list;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    list.append(i == 0 ? "" : " or ").append(visible_path(files_[i]));
  }
  return list.empty() ? std::string("nowhere: no home folder is known") : list;
}

}  // namespace passgen
