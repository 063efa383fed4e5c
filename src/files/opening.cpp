// openFile: the name is checked and resolved, the number checked, the name looked
// up on the host and the file opened there, and its entry made.
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "failure/failure.h"
#include "files/dos_name.h"
#include "files/files.h"
#include "files/host_lookup.h"
#include "files/refusals.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using failure::raiseFailure;

void checkFileNumber(OpenFileTable& files, FileNumber number) {
  if (number < 1 || number > maxFileNumber) raiseFailure(FailureCode::badFileNameOrNumber);
  if (files.find(number) != nullptr) raiseFailure(FailureCode::fileAlreadyOpen);
}

struct HostFile {
  OpenOutcome opened;
  Access access;
};

bool refusesAccess(Refusal refusal) {
  // A read-only file system refuses the writing accesses like a read-only file.
  return refusal == Refusal::accessDenied || refusal == Refusal::writeProtected;
}

// Creates the missing file at `path`, empty, and says so at the end of the run. A
// file that is there by now (made meanwhile, or a symbolic link that leads nowhere)
// is left as it is, unsaid.
void createMissing(FileSystem& host, const std::string& path) {
  const int error = host.createEmpty(path);
  if (error == EEXIST) return;
  if (error != 0) raiseFailure(failureFor(error, Request::create));
  failure::noteForStandardError("created empty file " + path);
}

// Opens for reading and writing, else for writing only, else for reading only. A
// missing file that may be created is created empty, closed and opened again with
// the same access, so it stays behind whatever comes next.
HostFile openOnHost(FileSystem& host, const HostPlace& place) {
  const std::string& path = place.path;
  Access access = Access::readWrite;
  while (true) {
    OpenOutcome opened = host.open(path, access);
    if (place.mayCreate && opened.error != 0 && refusalOf(opened.error) == Refusal::missingFile) {
      createMissing(host, path);
      opened = host.open(path, access);  // still missing: failure 53 below
    }
    if (opened.error == 0) return {opened, access};
    Refusal refusal = refusalOf(opened.error);
    if (access == Access::readOnly || !refusesAccess(refusal)) {
      raiseFailure(failureFor(refusal, Request::open));
    }
    access = access == Access::readWrite ? Access::writeOnly : Access::readOnly;
  }
}

// A standard stream that names the file just opened (`kalmirox cust >> CUST.DBF`)
// would carry the run's output into it: it is pointed at the null device. What
// standard output loses so is reported at the end of the run.
void divertStreamsNaming(OpenFileTable& files, FileSystem& host, FileHandle handle) {
  for (int stream : {standardOutputStream, standardErrorStream}) {
    if (!host.sameFile(handle, stream)) continue;
    host.pointAtNullDevice(stream);
    if (stream == standardOutputStream) files.noteOutputDiverted();
  }
}

}  // namespace

void openFile(text::TextArg name, FileNumber number) {
  std::string_view bytes = name.view();
  OpenFileTable& files = theFiles();
  if (bytes.empty()) raiseFailure(FailureCode::badFileNameOrNumber);
  if (std::optional<FailureCode> device = deviceOutcome(bytes)) {
    checkFileNumber(files, number);
    raiseFailure(*device);
  }
  FileSystem& host = files.host();
  HostRoute route = resolveName(bytes, [&host] { return host.currentDirectory(); });
  checkFileNumber(files, number);
  HostPlace place = locateOnHost(route, host);
  // From the open until the streams are pointed away from the file, a termination
  // must not write what the stream holds: standard output may still name the file.
  failure::TerminationDeferral deferral;
  HostFile file = openOnHost(host, place);
  // Before the entry is made, so that a failure to make it is not reported into the file.
  divertStreamsNaming(files, host, file.opened.handle);
  // A character device would now be switched to raw transfer; this host's
  // devices transfer raw already, so there is nothing to switch.
  files.add(number, file.opened, file.access, std::move(place.path));
}

}  // namespace kalmirox::files
