#include "files/dos_name.h"

#include <algorithm>
#include <array>
#include <utility>

#include "files/files.h"
#include "text/text.h"

namespace kalmirox::files {
namespace {

using failure::FailureCode;
using failure::raiseFailure;
using text::upperCased;

struct DeviceName {
  std::string_view name;
  FailureCode outcome;
};

// The device names and what opening one for byte-addressed access gives: the
// keyboard, screen, console and printers refuse the mode; a serial port's option
// list never holds the "." that every name this tool builds has; there is no pipe.
constexpr std::array<DeviceName, 9> deviceNames = {{
    {"KYBD", FailureCode::badFileMode},
    {"SCRN", FailureCode::badFileMode},
    {"CONS", FailureCode::badFileMode},
    {"LPT1", FailureCode::badFileMode},
    {"LPT2", FailureCode::badFileMode},
    {"LPT3", FailureCode::badFileMode},
    {"COM1", FailureCode::badFileName},
    {"COM2", FailureCode::badFileName},
    {"PIPE", FailureCode::deviceUnavailable},
}};
constexpr std::size_t deviceNameLength = 4;

constexpr char onlyDrive = 'C';
constexpr std::string_view forbiddenCharacters = "\"+,:;<=>[]|*?";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isForbidden(char c) {
  return static_cast<unsigned char>(c) < 32 ||
         forbiddenCharacters.find(c) != std::string_view::npos;
}

std::vector<std::string> hostComponents(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    std::size_t end = std::min(path.find('/'), path.size());
    if (end > 0) components.emplace_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return components;
}

template <typename Parts>
std::string joined(std::string_view front, const Parts& parts, char separator) {
  std::string result(front);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += separator;
    result += parts[i];
  }
  return result;
}

// DOS pads the name part and the extension of a name with blanks, so blanks at
// the end of either are no part of it: "CUST  .DBF" is "CUST.DBF", "   .DBF" has
// an empty name part. Blanks inside a part stay.
std::string withoutPadding(std::string_view component) {
  auto trimmed = [](std::string_view part) {
    return part.substr(0, part.find_last_not_of(' ') + 1);  // npos + 1 is 0
  };
  std::size_t dot = std::min(component.find('.'), component.size());
  std::string result(trimmed(component.substr(0, dot)));
  result += trimmed(component.substr(dot));
  return result;
}

// A component that names a file or directory, in the spellings the look-up may
// try; failure 64 for one that no spelling helps: empty, or a name part of blanks
// alone. Its 8+3 form has a name part of at most 8 characters, then at most one
// "." and the extension.
NameComponent componentOf(std::string_view written) {
  const std::size_t dot = std::min(written.find('.'), written.size());
  if (written.empty() || (dot > 0 && written.find_first_not_of(' ') >= dot)) {
    raiseFailure(FailureCode::badFileName);
  }
  NameComponent component{std::nullopt, withoutPadding(written)};
  if (written.front() == '.') return component;
  std::string shaped = component.written;
  if (std::min(shaped.find('.'), shaped.size()) > maxNamePartLength) {
    shaped.insert(maxNamePartLength, 1, '.');
  }
  if (std::count(shaped.begin(), shaped.end(), '.') <= 1) component.dosForm = std::move(shaped);
  return component;
}

// The components in order, with "." and ".." applied as each one ends.
class ComponentList {
 public:
  // `above` are the current directory's components, which ".." may remove too.
  explicit ComponentList(std::vector<std::string> above) : above_(std::move(above)) {}

  // An empty last component (the name ends in a separator or right after the
  // drive) leaves the name at a directory, as "." and ".." do.
  void add(std::string_view component, bool last) {
    bool staysAtDirectory = component == "." || component == ".." || (component.empty() && last);
    if (component == "..") {
      removeLast();
    } else if (!staysAtDirectory) {
      own_.push_back(componentOf(component));
    }
    if (last) namesDirectory_ = staysAtDirectory;
  }

  HostRoute route() && {
    std::size_t characters = 0;
    for (const NameComponent& component : own_) characters += component.written.size();
    if (resolvedNameLength(own_.size(), characters) > maxResolvedNameLength) {
      raiseFailure(FailureCode::badFileName);
    }
    HostRoute route;
    route.startDirectory = joined("/", above_, '/');
    route.components = std::move(own_);
    route.namesDirectory = namesDirectory_;
    return route;
  }

 private:
  // A component ".." removes is never looked up, so one that only a long name
  // on the host could make valid stays refused.
  void removeLast() {
    if (!own_.empty()) {
      if (!own_.back().dosForm) raiseFailure(FailureCode::badFileName);
      own_.pop_back();
      return;
    }
    if (above_.empty()) raiseFailure(FailureCode::badFileName);
    above_.pop_back();
  }

  std::vector<std::string> above_;
  std::vector<NameComponent> own_;
  bool namesDirectory_ = false;
};

}  // namespace

std::optional<FailureCode> deviceOutcome(std::string_view name) {
  if (name.size() <= deviceNameLength || name[deviceNameLength] != ':') return std::nullopt;
  for (const DeviceName& device : deviceNames) {
    if (std::equal(device.name.begin(), device.name.end(), name.begin(),
                   [](char d, char c) { return d == upperCased(c); })) {
      return device.outcome;
    }
  }
  return std::nullopt;
}

HostRoute resolveName(std::string_view name, const CurrentDirectory& currentDirectory) {
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (upperCased(rest[0]) != onlyDrive) raiseFailure(FailureCode::deviceUnavailable);
    rest.remove_prefix(2);
  }
  std::vector<std::string> above;
  if (rest.empty() || !isSeparator(rest.front())) {
    std::optional<std::string> directory = currentDirectory();
    if (!directory) raiseFailure(FailureCode::deviceUnavailable);
    above = hostComponents(*directory);
  } else {
    rest.remove_prefix(1);
  }

  ComponentList components(std::move(above));
  std::string component;
  for (char c : rest) {
    if (isSeparator(c)) {
      components.add(std::exchange(component, {}), false);
    } else if (isForbidden(c)) {
      raiseFailure(FailureCode::badFileName);
    } else {
      component += upperCased(c);
    }
  }
  components.add(std::move(component), true);
  return std::move(components).route();
}

}  // namespace kalmirox::files
