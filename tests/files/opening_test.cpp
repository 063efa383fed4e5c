// Opening files: the order of the checks, the host lookup without regard to case,
// the creation of a missing file, the fallback accesses, devices, and the room an
// entry takes.
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/files.h"
#include "files_test_support.h"
#include "support/fifo.h"
#include "support/files_state.h"
#include "support/memory_file_system.h"
#include "support/unprivileged.h"

namespace kalmirox::files {
namespace {

namespace fs = std::filesystem;
using failure::FailureCode;
using support::MemoryFileSystem;
using testing::ScratchDirectory;

// Gives the names in a directory in byte order. A directory iterator has no fixed order, so the
// sort is what lets a test compare the result with a written list. Capitals come before small
// letters, as in "CUST.DBF", "Memo.Dbt", "cust.dbf".
std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the next `length` bytes of an open file. The buffer starts as 0xAA throughout, so zeros in
// the result were put there by the read and are not left over from the buffer: an empty file read
// for 32 bytes must come back as 32 zeros.
std::string readText(FileNumber number, std::size_t length) {
  std::string bytes(length, '\xAA');
  readSequential(number, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), length));
  return bytes;
}

class OpenOnHostTest : public ::testing::Test {
 protected:
  // Declared before the state, so it is destroyed after it: files still open at the end of a test
  // are closed while their directory is still there.
  ScratchDirectory scratch;
  support::FilesState state;
};

TEST_F(OpenOnHostTest, AMissingFileIsCreatedEmptyUnderTheUpperCasedNameAndLeftBehind) {
  openFile("cust.dbf", tableFileNumber);
  EXPECT_EQ(theFiles().find(tableFileNumber)->hostPath(), (scratch.path() / "CUST.DBF").string());
  EXPECT_EQ(theFiles().find(tableFileNumber)->access(), Access::readWrite);
  // The file holds nothing, so these 32 zeros are the fill a read gives past the end. The size of
  // 0 checked below shows that the fill stays in the reader's buffer.
  EXPECT_EQ(readText(tableFileNumber, 32), std::string(32, '\0'));
  closeAllFiles();
  EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"CUST.DBF"});
  EXPECT_EQ(fs::file_size(scratch.path() / "CUST.DBF"), 0u);
}

TEST_F(OpenOnHostTest, TheExactSpellingIsPreferredElseAnEntryInAnyCase) {
  scratch.write("cust.dbf", "lower");
  scratch.write("CUST.DBF", "upper");
  scratch.write("Memo.Dbt", "mixed");
  // The name is upper-cased before the look-up, so "Cust.Dbf" asks for CUST.DBF and takes that
  // entry over cust.dbf. Both files can exist together only on a case-sensitive host, which this
  // test therefore needs.
  openFile("Cust.Dbf", tableFileNumber);
  openFile("MEMO.DBT", memoFileNumber);
  EXPECT_EQ(readText(tableFileNumber, 5), "upper");
  EXPECT_EQ(readText(memoFileNumber, 5), "mixed");
  EXPECT_EQ(entriesOf(scratch.path()),
            (std::vector<std::string>{"CUST.DBF", "Memo.Dbt", "cust.dbf"}));  // none created
}

TEST_F(OpenOnHostTest, DirectoriesAreFoundInAnyCaseAbsoluteNamesFromTheRoot) {
  fs::create_directory("Data");
  scratch.write("Data/cust.dbf", "in data");
  openFile("data\\CUST.DBF", tableFileNumber);
  EXPECT_EQ(readText(tableFileNumber, 7), "in data");

  // The scratch directory's own name is 8+3-shaped, so it takes an absolute name.
  fs::path tmp = scratch.path().parent_path();
  // The skip leaves the test here, after the relative name has been checked. The name built below
  // spells out C:\TMP, so it leads to the scratch directory only when that lies directly under
  // /tmp.
  if (tmp != "/tmp") GTEST_SKIP() << "the absolute name needs the scratch directory under /tmp";
  // Mixes both separators in one name, and asks for "TMP" and "data" where the host has "tmp" and
  // "Data".
  std::string name = "C:\\TMP\\" + scratch.path().filename().string() + "/data/cust.dbf";
  openFile(std::string_view(name), memoFileNumber);
  EXPECT_EQ(readText(memoFileNumber, 7), "in data");
}

TEST_F(OpenOnHostTest, AMissingDirectoryIs76AndNothingIsCreated) {
  EXPECT_FAILURE(openFile("NODIR\\CUST.DBF", tableFileNumber), FailureCode::pathNotFound);
  scratch.write("PLAIN", "");
  // PLAIN is a file, not a directory. The look-up treats it as holding nothing and lets CUST.DBF
  // through as a missing file that may be made, so this failure comes from the host's refusal and
  // not from the look-up as in the NODIR case.
  EXPECT_FAILURE(openFile("PLAIN\\CUST.DBF", tableFileNumber), FailureCode::pathNotFound);
  EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"PLAIN"});
}

TEST_F(OpenOnHostTest, ADirectoryIsNoFile) {
  fs::create_directory("CUST.DBF");
  // Three ways to name a directory end in the same failure: an entry that proves to be one, a name
  // that ends in a separator, and a bare drive, which stands for the current directory. The checks
  // after them show that no entry was made under the number and nothing was created inside.
  EXPECT_FAILURE(openFile("CUST.DBF", tableFileNumber), FailureCode::pathFileAccessError);
  EXPECT_FAILURE(openFile("cust.dbf\\", tableFileNumber), FailureCode::pathFileAccessError);
  EXPECT_FAILURE(openFile("C:", tableFileNumber), FailureCode::pathFileAccessError);
  EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);
  EXPECT_TRUE(fs::is_empty("CUST.DBF"));
}

// File modes bind only a user who is not root: the opening runs as one.
TEST_F(OpenOnHostTest, AFileThatForbidsWritingOrReadingOpensWithTheAccessLeft) {
  support::UserDirectory dir;
  support::inUnprivilegedChild(dir.path(), [&dir] {
    dir.write("CUST.DBF", "\x03 header");
    // With no write permission the read-write and write-only attempts are refused, and the third,
    // read-only, succeeds.
    fs::permissions("CUST.DBF", fs::perms::owner_read | fs::perms::group_read);
    openFile("CUST.DBF", tableFileNumber);
    EXPECT_EQ(theFiles().find(tableFileNumber)->access(), Access::readOnly);
    EXPECT_EQ(readText(tableFileNumber, 8), "\x03 header");

    dir.write("CUST.DBT", "memo");
    // With write permission alone the second attempt succeeds, so the access is recorded as
    // write-only. The handle that is kept does not carry that right: it is an O_PATH handle,
    // through which neither read nor write works.
    fs::permissions("CUST.DBT", fs::perms::owner_write);
    openFile("CUST.DBT", memoFileNumber);
    const ByteFile& memo = *theFiles().find(memoFileNumber);
    EXPECT_EQ(memo.access(), Access::writeOnly);
    EXPECT_EQ(::fcntl(memo.handle(), F_GETFL) & O_PATH, O_PATH);  // no access at all
    EXPECT_FAILURE(readText(memoFileNumber, 4), FailureCode::pathFileAccessError);
    EXPECT_EQ(::write(memo.handle(), "x", 1), -1);  // nor write
    // Frees both numbers. Without this the next opening would fail because its number is in use,
    // before the host's permissions were asked.
    closeAllFiles();

    fs::permissions("CUST.DBF", fs::perms::none);
    EXPECT_FAILURE(openFile("CUST.DBF", tableFileNumber), FailureCode::pathFileAccessError);
    // Gives the owner read permission back, without which the contents could not be read here to
    // show that the opening left "memo" as it was.
    fs::permissions("CUST.DBT", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(dir.read("CUST.DBT"), "memo");
  });
}

TEST_F(OpenOnHostTest, TheHandleKeptForReadingCannotWriteAndWaitsInItsReads) {
  scratch.write("CUST.DBF", "\x03 table");
  support::Fifo fifo(scratch.file("PIPE.DBF"));
  // The bytes are written and the writer closed before the opening. The read below takes the first
  // 6 of the 10, so an opening that consumed bytes from the fifo would show up as a different
  // text.
  fifo.write("fifo bytes");
  fifo.closeWriter();
  struct Case {
    const char* name;
    std::string bytes;  // the first bytes a read gives
  };
  const Case cases[] = {
      {"CUST.DBF", "\x03 tabl"},
      {"C:\\DEV\\NULL", std::string(6, '\0')},
      {"C:\\DEV\\ZERO", std::string(6, '\0')},
      {"PIPE.DBF", "fifo b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFile(c.name, tableFileNumber);
    const ByteFile& file = *theFiles().find(tableFileNumber);
    EXPECT_EQ(file.access(), Access::readWrite);  // as the retries judged it
    // The recorded access and the handle's mode are two separate things: `access()` says
    // read-write because that attempt was granted, while the handle that is kept is open for
    // reading only. Code that uses the handle must not take its rights from `access()`.
    const int flags = ::fcntl(file.handle(), F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    // Cleared so that the EBADF checked below can come only from this write. EBADF is the host's
    // answer to a write on a handle not open for writing.
    errno = 0;
    EXPECT_EQ(::write(file.handle(), "x", 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(readText(tableFileNumber, 6), c.bytes);
    closeAllFiles();
  }
  EXPECT_EQ(scratch.read("CUST.DBF"), "\x03 table");
}

TEST_F(OpenOnHostTest, HostCharacterDevicesAreStreams) {
  openFile("C:\\DEV\\NULL", tableFileNumber);  // found as /dev/null without regard to case
  openFile("c:/dev/zero", memoFileNumber);
  EXPECT_EQ(theFiles().find(tableFileNumber)->hostPath(), "/dev/null");
  EXPECT_EQ(theFiles().find(memoFileNumber)->kind(), FileKind::characterDevice);
  EXPECT_EQ(readText(tableFileNumber, 8), std::string(8, '\0'));  // end of file: zero fill
  setPosition(memoFileNumber, 0);  // does nothing for a device, so no failure 63
  std::array<std::uint8_t, 512> block;
  // Filled with a value other than zero, so that the zeros expected below must have come from the
  // read.
  block.fill(0xAA);
  readAtPosition(memoFileNumber, 513, block);
  EXPECT_EQ(block, (std::array<std::uint8_t, 512>{}));
  // Position 0 is refused here even for a device, although `setPosition` has just let the same
  // value pass.
  EXPECT_FAILURE(readAtPosition(memoFileNumber, 0, block), FailureCode::badRecordNumber);
}

TEST_F(OpenOnHostTest, DeviceNamesHaveTheNumberCheckedBeforeTheirOutcome) {
  // Creates the file and occupies number 3, which the last case below needs.
  openFile("OPEN.DBF", 3);
  struct Case {
    std::string_view name;
    FileNumber number;
    FailureCode failure;
  };
  // The device names come with three kinds of number. A free number in range lets the device's own
  // outcome through, 0 and 256 are refused as numbers whatever the device, and number 3 is
  // reported as already open before COM2: is judged.
  const Case cases[] = {
      {"LPT1:.DBF", 1, FailureCode::badFileMode},
      {"scrn:.DBF", 1, FailureCode::badFileMode},
      {"COM1:.DBF", 1, FailureCode::badFileName},
      {"PIPE:.DBT", 2, FailureCode::deviceUnavailable},
      {"LPT1:.DBF", 0, FailureCode::badFileNameOrNumber},
      {"PIPE:.DBF", 256, FailureCode::badFileNameOrNumber},
      {"COM2:.DBF", 3, FailureCode::fileAlreadyOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILURE(openFile(c.name, c.number), c.failure);
  }
  EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::string>{"OPEN.DBF"});
}

TEST_F(OpenOnHostTest, TheNameIsJudgedBeforeTheNumberAndTheNumberBeforeTheHost) {
  openFile("OPEN.DBF", 1);
  struct Case {
    std::string name;
    FileNumber number;
    FailureCode failure;
  };
  // Most cases have two faults, and the failure expected tells which check comes first. The empty
  // name with number 1 gives the name's failure although 1 is in use; "*.DBF" and the 140 letters,
  // over the limit of 129, win against number 0; NODIR with number 0 gives the number's failure,
  // so the directory was not yet looked for.
  const Case cases[] = {
      {"", 1, FailureCode::badFileNameOrNumber},
      {"*.DBF", 0, FailureCode::badFileName},
      {std::string(140, 'A'), 0, FailureCode::badFileName},
      // A name the 8+3 form refuses is judged by the look-up, after the number.
      {"CUSTOMERS.DBF", 1, FailureCode::fileAlreadyOpen},
      {"CUSTOMERS.DBF", 2, FailureCode::badFileName},
      {"D:CUST.DBF", -1, FailureCode::deviceUnavailable},
      {"CUST.DBF", 0, FailureCode::badFileNameOrNumber},
      {"CUST.DBF", 256, FailureCode::badFileNameOrNumber},
      {"NODIR\\CUST.DBF", 0, FailureCode::badFileNameOrNumber},
      {"OPEN.DBF", 1, FailureCode::fileAlreadyOpen},
      {"OTHER.DBF", 1, FailureCode::fileAlreadyOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILURE(openFile(std::string_view(c.name), c.number), c.failure);
  }
  // 255 is accepted where 256 was refused, so it is the highest number. The listing that follows
  // shows that none of the refused openings left a file behind, OTHER.DBF among them.
  openFile("CUST.DBF", 255);
  EXPECT_EQ(entriesOf(scratch.path()), (std::vector<std::string>{"CUST.DBF", "OPEN.DBF"}));
}

TEST_F(OpenOnHostTest, EachEntryTakesItsRoomUntilTheFilesAreClosed) {
  // The store may already have room in use, so the test compares with this figure and not with
  // zero.
  const int before = text::theStore().used();
  openFile("CUST.DBF", tableFileNumber);
  EXPECT_EQ(text::theStore().used(), before + openFileEntryRoom);
  openFile("CUST.DBT", memoFileNumber);
  EXPECT_EQ(text::theStore().used(), before + 2 * openFileEntryRoom);
  closeAllFiles();
  EXPECT_EQ(text::theStore().used(), before);
  EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);
  closeAllFiles();                        // nothing open: nothing happens
  openFile("CUST.DBF", tableFileNumber);  // the number is free again
}

TEST_F(OpenOnHostTest, EachNumberFindsItsOwnFileInAnyOrderUntilTheFilesAreClosed) {
  // Each file holds its name's first letter, in lower case.
  const std::map<FileNumber, std::string> opened = {
      {tableFileNumber, "A.DBF"}, {memoFileNumber, "B.DBT"}, {7, "C.TXT"}};
  for (const auto& [number, name] : opened) {
    // Turns the capital into its small letter: "C.TXT" holds "cccc". Each file thus has contents
    // that no other has, and one byte is enough to tell which file a number reached.
    scratch.write(name, std::string(4, static_cast<char>(name[0] - 'A' + 'a')));
    openFile(std::string_view(name), number);
  }
  // In turn, again and again, and with a third number and free ones between.
  const FileNumber asked[] = {1, 2, 1, 2, 7, 1, 7, 2, 3, 2, 2, 1, 7, 7, 1, 255, 2};
  // The order repeats a number, alternates between numbers and puts free ones in between, so an
  // answer carried over from the find before would show as the wrong file or as a file under a
  // free number.
  for (FileNumber number : asked) {
    SCOPED_TRACE(number);
    const ByteFile* file = theFiles().find(number);
    if (!opened.contains(number)) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    // Stops the test on null, since the lines below use the pointer.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs::path(file->hostPath()).filename(), opened.at(number));
    // Back to the first byte before each read. Number 2 is asked for six times and its file holds
    // only four bytes, so reads that simply went on would run past the end and give zeros.
    setPosition(number, 1);
    EXPECT_EQ(readText(number, 1)[0], opened.at(number)[0] - 'A' + 'a');
  }
  closeAllFiles();
  for (FileNumber number : asked) EXPECT_EQ(theFiles().find(number), nullptr) << number;
  // Numbers entered again name their new files.
  openFile("C.TXT", tableFileNumber);
  // The two files have changed numbers since the first round, so an entry kept from before the
  // closing would give the wrong letter. Number 7 is not opened again and must stay empty.
  openFile("A.DBF", memoFileNumber);
  EXPECT_EQ(readText(memoFileNumber, 2), "aa");
  EXPECT_EQ(readText(tableFileNumber, 2), "cc");
  EXPECT_EQ(theFiles().find(7), nullptr);
}

TEST_F(OpenOnHostTest, NothingIsEverWritten) {
  std::string table = "\x83" + std::string(200, 'r') + "\x1a";
  scratch.write("CUST.DBF", table);
  // The word `struct` is needed here: the function `stat` has the same name and hides the type.
  struct stat before {};
  ASSERT_EQ(::stat("CUST.DBF", &before), 0);
  openFile("cust.dbf", tableFileNumber);
  readText(tableFileNumber, 32);
  // The file is 202 bytes long: one byte, 200 letters and one more byte. The 40 bytes asked for
  // from 190 run past its end, as does the block of 512, so reads that need a fill are covered
  // too.
  setPosition(tableFileNumber, 190);
  readText(tableFileNumber, 40);
  std::array<std::uint8_t, 512> block{};
  readAtPosition(tableFileNumber, 2, block);
  closeAllFiles();
  struct stat after {};
  ASSERT_EQ(::stat("CUST.DBF", &after), 0);
  EXPECT_EQ(scratch.read("CUST.DBF"), table);
  // The modification time is compared as well as the contents, because a write that put the same
  // bytes back would leave the contents equal. Nanoseconds are included, as the whole test can
  // pass within one second.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// ---- through the in-memory host ---------------------------------------------

class FakeHostTest : public ::testing::Test {
 protected:
  // Runs after both members are built, so the in-memory host is in place before a test opens its
  // first file. Relative names lead to /WORK on this host, which is why the files are entered
  // there.
  FakeHostTest() {
    theFiles().useFileSystem(host);
    host.files["/WORK/CUST.DBF"].bytes = "table";
  }
  MemoryFileSystem host;  // outlives the run's state, which closes through it
  support::FilesState state;
};

using FallbackAccessTest = FakeHostTest;

TEST_F(FallbackAccessTest, ARefusedAccessIsTriedForWritingOnlyThenReadingOnly) {
  struct Case {
    const char* label;
    // The error the host gives for each access; an access not listed is granted.
    std::map<Access, int> refusals;
    std::vector<Access> attempts;
    std::optional<Access> opened;  // else the failure
    // Stands in where `opened` is set; the loop compares it only for cases that fail.
    FailureCode failure = FailureCode::cannotReport;
  };
  using enum Access;
  // EACCES, EPERM, EROFS and ETXTBSY move on to the next access, while the other errors listed for
  // read-write end the opening after one attempt. When all three accesses are refused the last
  // error decides: EACCES, EACCES, EAGAIN gives permissionDenied, where a third EACCES gives
  // pathFileAccessError.
  const Case cases[] = {
      {"read-write", {}, {readWrite}, readWrite},
      {"write-only", {{readWrite, EACCES}}, {readWrite, writeOnly}, writeOnly},
      {"read-only file",
       {{readWrite, EACCES}, {writeOnly, EPERM}},
       {readWrite, writeOnly, readOnly},
       readOnly},
      {"read-only file system",
       {{readWrite, EROFS}, {writeOnly, EROFS}},
       {readWrite, writeOnly, readOnly},
       readOnly},
      {"busy executable",
       {{readWrite, ETXTBSY}, {writeOnly, ETXTBSY}},
       {readWrite, writeOnly, readOnly},
       readOnly},
      {"all refused",
       {{readWrite, EACCES}, {writeOnly, EACCES}, {readOnly, EACCES}},
       {readWrite, writeOnly, readOnly},
       std::nullopt,
       FailureCode::pathFileAccessError},
      {"read-only locked",
       {{readWrite, EACCES}, {writeOnly, EACCES}, {readOnly, EAGAIN}},
       {readWrite, writeOnly, readOnly},
       std::nullopt,
       FailureCode::permissionDenied},
      {"sharing at once",
       {{readWrite, EBUSY}},
       {readWrite},
       std::nullopt,
       FailureCode::permissionDenied},
      {"not a directory",
       {{readWrite, ENOTDIR}},
       {readWrite},
       std::nullopt,
       FailureCode::pathNotFound},
      {"a directory",
       {{readWrite, EISDIR}},
       {readWrite},
       std::nullopt,
       FailureCode::pathFileAccessError},
      {"too many open",
       {{readWrite, EMFILE}},
       {readWrite},
       std::nullopt,
       FailureCode::pathFileAccessError},
      {"no such unit",
       {{readWrite, ENXIO}},
       {readWrite},
       std::nullopt,
       FailureCode::deviceUnavailable},
      {"no medium", {{readWrite, ENOMEDIUM}}, {readWrite}, std::nullopt, FailureCode::diskNotReady},
      {"disk fault", {{readWrite, EIO}}, {readWrite}, std::nullopt, FailureCode::deviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    host.openRefusals = c.refusals;
    // The host lives through all the cases, so its record of attempts has to start empty for each
    // one.
    host.openAttempts.clear();
    if (c.opened) {
      openFile("CUST.DBF", tableFileNumber);
      EXPECT_EQ(theFiles().find(tableFileNumber)->access(), *c.opened);
      // Frees the number for the next case, which would otherwise fail as already open.
      closeAllFiles();
    } else {
      EXPECT_FAILURE(openFile("CUST.DBF", tableFileNumber), c.failure);
      EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);
    }
    EXPECT_EQ(host.openAttempts, c.attempts);
  }
}

TEST(DivertedStreamTest, AStandardStreamNamingTheFileOpenedIsPointedAtTheNullDevice) {
  struct Case {
    const char* label;
    std::map<int, std::string> streams;  // the file each standard stream names
    std::vector<int> nulled;
    bool outputDiverted;
  };
  // A stream is pointed away only if it names the very file being opened; OUT.LST and a terminal
  // are left alone. `divertedOutput` tells of standard output only, so the case with standard
  // error alone has a stream pointed away and still expects false.
  const Case cases[] = {
      {"neither", {{1, "/WORK/OUT.LST"}, {2, "/dev/pts/0"}}, {}, false},
      {"standard output", {{1, "/WORK/CUST.DBF"}}, {1}, true},
      {"standard error", {{2, "/WORK/CUST.DBF"}}, {2}, false},
      {"both", {{1, "/WORK/CUST.DBF"}, {2, "/WORK/CUST.DBF"}}, {1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Host and state are built anew for each case, so one case's diversion cannot reach the next.
    // The host comes first and is therefore destroyed last, since the state closes its files
    // through it.
    MemoryFileSystem host;
    host.files["/WORK/CUST.DBF"].bytes = "table";
    host.streamFiles = c.streams;
    support::FilesState state;
    theFiles().useFileSystem(host);
    openFile("CUST.DBF", tableFileNumber);
    EXPECT_EQ(host.nulledStreams, c.nulled);
    EXPECT_EQ(theFiles().divertedOutput(), c.outputDiverted);
  }
}

TEST(DivertedStreamTest, ATerminationWaitsFromTheHostsOpenUntilTheStreamsArePointedAway) {
  MemoryFileSystem host;
  host.files["/WORK/CUST.DBF"].bytes = "table";
  host.streamFiles = {{1, "/WORK/CUST.DBF"}};
  support::FilesState state;
  theFiles().useFileSystem(host);
  std::vector<bool> deferredAt;  // at each open request and at the stream's pointing away
  // Records the flag at the moment of the host's call. Looking at it after `openFile` returns
  // would not do, as it is already cleared by then.
  auto deferred = [&] { deferredAt.push_back(state.control.terminationDeferred.load()); };
  host.onOpen = deferred;
  host.onPointAtNullDevice = deferred;
  EXPECT_FALSE(state.control.terminationDeferred.load());
  openFile("CUST.DBF", tableFileNumber);
  // One entry for the open, which succeeds at the first attempt, and one for pointing standard
  // output away. Both are true, while the checks before and after the opening are false: the flag
  // covers the stretch between the two calls and does not outlast it.
  EXPECT_EQ(deferredAt, (std::vector<bool>{true, true}));
  EXPECT_FALSE(state.control.terminationDeferred.load());
}

TEST(DivertedStreamTest, NoRoomForTheEntryIsReportedOnlyOnceTheStreamIsPointedAway) {
  MemoryFileSystem host;
  host.files["/WORK/CUST.DBF"].bytes = "table";
  host.streamFiles = {{1, "/WORK/CUST.DBF"}};
  support::FilesState state;
  theFiles().useFileSystem(host);
  // Leaves the store one short of an entry's room, so the host's open succeeds and only the entry
  // fails.
  ASSERT_TRUE(text::theStore().tryTake(text::theStore().free() - openFileEntryRoom + 1));
  EXPECT_FAILURE(openFile("CUST.DBF", tableFileNumber), FailureCode::outOfMemory);
  EXPECT_EQ(host.nulledStreams, std::vector<int>{1});
  // The diversion stays in force although the opening failed and no entry was made.
  EXPECT_TRUE(theFiles().divertedOutput());
}

using CreationTest = FakeHostTest;

TEST_F(CreationTest, AMissingFileIsCreatedAndOpenedAgainWithTheSameAccess) {
  // Only read-write is refused, which gives three attempts: read-write is refused, write-only
  // finds no file, and after the creation write-only is tried again. Starting over from read-write
  // would add a fourth.
  host.openRefusals = {{Access::readWrite, EACCES}};
  openFile("NEW.DBF", tableFileNumber);
  EXPECT_TRUE(host.files.contains("/WORK/NEW.DBF"));
  EXPECT_EQ(host.openAttempts,
            (std::vector<Access>{Access::readWrite, Access::writeOnly, Access::writeOnly}));
}

// Only a file the opening made itself is said at the end of the run; one that is
// there by the time it would be made (a symbolic link that leads nowhere, a file
// made meanwhile) is opened as it is. A missing file whose own name DOS could not
// hold is never made.
TEST_F(CreationTest, WhatTheOpeningCreatesIsNotedForTheEndOfTheRun) {
  openFile("NEW.DBF", tableFileNumber);
  openFile("CUST.DBF", memoFileNumber);
  EXPECT_EQ(state.endNotes.lines,
            std::vector<std::string>{"kalmirox: created empty file /WORK/NEW.DBF\n"});
  closeAllFiles();

  state.endNotes.lines.clear();
  int opens = 0;  // missing at the first open, there when it is made
  // Sets the answer for the attempt being made: ENOENT at the first, then 0, which stands for no
  // refusal. The file entered below is on the host all along, so the creation finds it there and
  // the second attempt opens it.
  host.onOpen = [&] { host.openRefusals[Access::readWrite] = opens++ == 0 ? ENOENT : 0; };
  host.files["/WORK/RACE.DBF"];
  openFile("RACE.DBF", tableFileNumber);
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(state.endNotes.lines.empty());
  closeAllFiles();

  // Taken out before the next opening, because the hook would go on changing the refusals that are
  // cleared here.
  host.onOpen = nullptr;
  host.openRefusals.clear();
  EXPECT_FAILURE(openFile("CUSTOMERS.DBF", tableFileNumber), FailureCode::badFileName);
  EXPECT_FALSE(host.files.contains("/WORK/CUSTOMERS.DBF"));
  EXPECT_TRUE(state.endNotes.lines.empty());
}

TEST_F(CreationTest, ARefusedCreationEndsTheRunByItsCause) {
  struct Case {
    int refusal;
    FailureCode failure;
  };
  // Each refusal leaves NEW.DBF missing and number 1's entry unmade, so every case starts from the
  // same state and the creation is asked for again.
  const Case cases[] = {
      {ENOSPC, FailureCode::tooManyFiles},        {EDQUOT, FailureCode::tooManyFiles},
      {EROFS, FailureCode::permissionDenied},  // a write-protected disk
      {EACCES, FailureCode::pathFileAccessError}, {ENOENT, FailureCode::pathNotFound},
      {EIO, FailureCode::deviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    host.createRefusal = c.refusal;
    EXPECT_FAILURE(openFile("NEW.DBF", tableFileNumber), c.failure);
  }
  host.createRefusal = 0;
  // The creation now reports success but no file appears. The second open then finds nothing,
  // which is fileNotFound, unlike the pathNotFound of a creation refused with ENOENT.
  host.createLeavesNothing = true;
  EXPECT_FAILURE(openFile("NEW.DBF", tableFileNumber), FailureCode::fileNotFound);
}

using EntryRoomTest = FakeHostTest;

TEST_F(EntryRoomTest, NoRoomForTheEntryIs7AndTheHandleIsClosed) {
  ASSERT_EQ(openFileEntryRoom, 132);
  // Leaves 131 free, one less than the 132 an entry takes.
  ASSERT_TRUE(text::theStore().tryTake(text::theStore().free() - openFileEntryRoom + 1));
  EXPECT_FAILURE(openFile("NEW.DBF", tableFileNumber), FailureCode::outOfMemory);
  EXPECT_TRUE(host.files.contains("/WORK/NEW.DBF"));  // created before, left behind
  // The host had already given a handle when the entry failed; it must be closed here, because
  // without an entry no later closing would find it.
  EXPECT_TRUE(host.openHandles.empty());
  EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);

  // Brings the free room to exactly 132. The entry fits and leaves 0, so the limit is neither one
  // too strict nor one too loose.
  text::theStore().give(1);
  openFile("NEW.DBF", tableFileNumber);
  EXPECT_EQ(text::theStore().free(), 0);
}

TEST(OpenFileTableTest, TheEndOfTheRunClosesEveryFileStillOpen) {
  MemoryFileSystem host;
  host.files["/WORK/CUST.DBF"];
  host.files["/WORK/CUST.DBT"];
  {
    // Lives only in this inner block, while the host outside it remains. Its end is the only thing
    // that closes the two files, and the host can still be asked afterwards which handles are
    // open.
    support::FilesState state;
    theFiles().useFileSystem(host);
    openFile("CUST.DBF", tableFileNumber);
    openFile("CUST.DBT", memoFileNumber);
    EXPECT_EQ(host.openHandles.size(), 2u);
  }
  EXPECT_TRUE(host.openHandles.empty());
}

// Each number finds its own entry, however the finds alternate, and none after the
// files are closed; a file opened again under the number is the one found.
TEST(OpenFileTableTest, EachNumberFindsItsOwnEntryAndNoneOnceClosed) {
  MemoryFileSystem host;
  host.files["/WORK/CUST.DBF"].bytes = "table";
  host.files["/WORK/CUST.DBT"].bytes = "memo";
  host.files["/WORK/OTHER.DBF"].bytes = "other";
  support::FilesState state;
  theFiles().useFileSystem(host);
  openFile("CUST.DBF", tableFileNumber);
  openFile("CUST.DBT", memoFileNumber);
  // The second round asks for the table straight after a find that gave null, so an empty answer
  // must not stick either.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(theFiles().find(tableFileNumber)->hostPath(), "/WORK/CUST.DBF");
    EXPECT_EQ(theFiles().find(memoFileNumber)->hostPath(), "/WORK/CUST.DBT");
    EXPECT_EQ(theFiles().find(3), nullptr);
  }
  EXPECT_EQ(readText(tableFileNumber, 5), "table");
  closeAllFiles();
  EXPECT_EQ(theFiles().find(tableFileNumber), nullptr);
  EXPECT_EQ(theFiles().find(memoFileNumber), nullptr);
  openFile("OTHER.DBF", tableFileNumber);
  // Number and kind of file are the same as before the closing, so only the path and the contents
  // can show that the new entry is found and not the old one.
  EXPECT_EQ(theFiles().find(tableFileNumber)->hostPath(), "/WORK/OTHER.DBF");
  EXPECT_EQ(readText(tableFileNumber, 5), "other");
}

}  // namespace
}  // namespace kalmirox::files
