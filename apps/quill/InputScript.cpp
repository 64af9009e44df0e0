/*
 * Turns a tester's text into timed steps and plays them into the UI and the keyboard state as
 * frames pass. Parse reads one step a line and throws on the first bad one, so a caller gets a
 * whole script or none. RunDue, called once a frame, first notes new openings of the windows that
 * waiting steps name, then performs each step that has come due and marks it done. A key press
 * makes a second step that releases the key, which joins the list only after the walk.
 */
#include "InputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/input/Input.h"
#include "engine/runtime/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TouchScreenKeyboard.h"
#include "ui/UIWindowBehaviour.h"
#include "ui/WindowMgr.h"

namespace quill::app {

namespace {
// Added to each error Parse reports for a line, so a new action or a changed form in Parse needs
// its wording here too.
constexpr const char* kForms =
    "\"at FRAME ACTION\" or \"after WINDOW FRAMES ACTION\", ACTION being \"click X,Y\", "
    "\"drag X,Y X,Y\", \"type TEXT\", \"finish\", \"key KEY\" or \"hold KEY FRAMES\"";

// The whole text must be digits: "12x" stops at the x and is refused, and so are an empty text (a
// missing word on the line), a negative number and one too large for 64 bits.
std::int64_t Whole(const std::string& text, const std::string& what) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    throw std::invalid_argument(what + " must be a whole number of frames, not \"" + text + "\"");
  return value;
}
}  // namespace

// Both halves must be used up by the number read: in "640,360" the comma is at 3 and stof uses 3
// characters, while "64a,360" uses 2 of 3 and "1,2,3" leaves ",3" over. The short "x" and "y"
// errors and those stof throws itself all end in the catch below, so the caller sees one message
// with the full text.
engine::Vector2 InputScript::ParsePoint(const std::string& text) {
  std::size_t comma = text.find(',');
  if (comma == std::string::npos)
    throw std::invalid_argument("a screen point is X,Y in pixels, not \"" + text + "\"");
  try {
    std::size_t used = 0;
    float x = std::stof(text.substr(0, comma), &used);
    if (used != comma) throw std::invalid_argument("x");
    std::string rest = text.substr(comma + 1);
    float y = std::stof(rest, &used);
    if (used != rest.size()) throw std::invalid_argument("y");
    return {x, y};
  } catch (const std::exception&) {
    throw std::invalid_argument("a screen point is X,Y in pixels, not \"" + text + "\"");
  }
}

InputScript InputScript::Parse(const std::string& text) {
  InputScript script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // A comment's "#" starts a word; "UIMessageBox#2" numbers an opening.
    for (std::size_t hash = line.find('#'); hash != std::string::npos;
         hash = line.find('#', hash + 1)) {
      if (hash == 0 || std::isspace(static_cast<unsigned char>(line[hash - 1]))) {
        line.erase(hash);
        break;
      }
    }
    std::istringstream words(line);
    std::string when;
    // Blank lines and lines that held just a comment are passed over here, after they were
    // counted, so the numbers in errors match the tester's file.
    if (!(words >> when)) continue;
    try {
      InputStep step;
      std::string a, b;
      if (when == "at") {
        words >> a;
        step.frame = Whole(a, "the frame");
      } else if (when == "after") {
        words >> step.afterWindow >> b;
        if (step.afterWindow.empty()) throw std::invalid_argument("a window name is missing");
        // "UIMessageBox#2" becomes opening 2 of "UIMessageBox": the suffix has to come off because
        // RunDue looks the window up by its bare name. Without a suffix, opening stays 0, the
        // latest.
        if (const std::size_t hash = step.afterWindow.find('#'); hash != std::string::npos) {
          const std::string number = step.afterWindow.substr(hash + 1);
          step.opening = static_cast<int>(Whole(number, "the opening's number"));
          if (step.opening < 1) throw std::invalid_argument("openings are numbered from 1");
          step.afterWindow.erase(hash);
        }
        step.delay = Whole(b, "the delay");
      } else {
        throw std::invalid_argument("a step starts with \"at\" or \"after\"");
      }
      std::string action;
      words >> action;
      if (action == "click") {
        words >> a;
        step.point = ParsePoint(a);
      } else if (action == "drag") {
        words >> a >> b;
        step.action = InputStep::Action::Drag;
        step.point = ParsePoint(a);
        step.to = ParsePoint(b);
      } else if (action == "type") {
        step.action = InputStep::Action::Type;
        // Takes the rest of the line, so the text may hold spaces; only the gap before it is
        // skipped.
        std::getline(words >> std::ws, step.text);
      } else if (action == "finish") {
        step.action = InputStep::Action::Finish;
      } else if (action == "key" || action == "hold") {
        step.action = action == "key" ? InputStep::Action::Key : InputStep::Action::Hold;
        words >> a;
        auto key = engine::KeyCodes::FromName(a);
        if (!key || *key == engine::KeyCode::kNone)
          throw std::invalid_argument("unknown key \"" + a + "\" (" + engine::KeyCodes::kAccepted +
                                      ")");
        step.key = *key;
        if (step.action == InputStep::Action::Hold) {
          words >> b;
          step.holdFrames = Whole(b, "the frames to hold");
          if (step.holdFrames < 1) throw std::invalid_argument("a key is held for 1 frame or more");
        }
      } else {
        throw std::invalid_argument("unknown action \"" + action + "\"");
      }
      script.steps_.push_back(std::move(step));
    } catch (const std::invalid_argument& e) {
      // Wraps whatever the step's own checks threw, so those messages need not know their line.
      throw std::invalid_argument("input line " + std::to_string(number) + ": " + e.what() +
                                  "; accepted: " + kForms);
    }
  }
  return script;
}

InputScript InputScript::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("the input file \"" + path + "\" cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

// Counts key releases still to come as well as the script's own steps; a step whose window does
// not open stays in the count.
std::size_t InputScript::pending() const {
  std::size_t n = 0;
  for (const InputStep& s : steps_) n += s.done ? 0 : 1;
  return n;
}

void InputScript::RunDue(std::int64_t frame) {
  // Null until a window manager exists: no openings are noted then, but steps with a frame number
  // still run.
  ui::WindowMgr* windows = ui::WindowMgr::InstanceIfMade();
  // Each window named by a step: a GUID not seen before is a new opening.
  for (const InputStep& step : steps_) {
    if (step.done || step.frame || !windows) continue;
    ui::UIWindowBehaviour* w = windows->GetUIByName(step.afterWindow);
    if (!w) continue;
    std::vector<Opening>& seen = openings_[step.afterWindow];
    // An opening counts from the first call that finds the window, not from the moment it was
    // made. Comparing with the last GUID keeps several steps that name one window from adding the
    // same opening twice.
    if (seen.empty() || seen.back().guid != w->GUID) seen.push_back({w->GUID, frame});
  }
  for (InputStep& step : steps_) {
    if (step.done) continue;
    if (step.frame) {
      // A step whose frame has already passed is still run at the next call, not dropped.
      if (*step.frame > frame) continue;
    } else {
      // The latest opening, or the one numbered; the window need not be open any more
      // for a numbered one, but the latest must be.
      const auto seen = openings_.find(step.afterWindow);
      if (seen == openings_.end()) continue;
      const std::vector<Opening>& list = seen->second;
      if (step.opening > static_cast<int>(list.size())) continue;
      if (step.opening == 0 && !(windows && windows->GetUIByName(step.afterWindow))) continue;
      const Opening& from = step.opening > 0 ? list[step.opening - 1] : list.back();
      // With a delay of 12 and an opening seen at frame 30, the step waits until frame 42. For a
      // step on the latest opening, a reopening before then moves the start, and the wait begins
      // again.
      if (from.frame + step.delay > frame) continue;
    }
    step.done = true;
    Perform(step, frame);
  }
  // The new releases are due in a later frame than this one, so adding them after the walk delays
  // none of them.
  for (InputStep& r : releases_) steps_.push_back(std::move(r));
  releases_.clear();
}

void InputScript::Perform(InputStep& step, std::int64_t frame) {
  engine::ui::EventSystem& events = engine::ui::EventSystem::Instance();
  switch (step.action) {
    case InputStep::Action::Click: {
      // Looked up for the log line only; Click is given the point and not this object.
      engine::GameObject* hit = events.RaycastObject(step.point);
      engine::LogInfo("Input: click at " + std::to_string(static_cast<int>(step.point.x)) + "," +
                      std::to_string(static_cast<int>(step.point.y)) + " on " +
                      (hit ? "\"" + hit->name() + "\"" : std::string("nothing")));
      events.Click(step.point);
      break;
    }
    case InputStep::Action::Drag:
      engine::LogInfo("Input: drag");
      events.Drag(step.point, step.to);
      break;
    case InputStep::Action::Type:
      // RunDue has already marked the step done, so without an open keyboard the text is not tried
      // again later.
      if (auto keyboard = engine::ui::TouchScreenKeyboard::Current()) {
        keyboard->Type(step.text);
        engine::LogInfo("Input: typed \"" + step.text + "\"");
      } else {
        engine::LogWarning("Input: no keyboard is open to type \"" + step.text + "\" into");
      }
      break;
    case InputStep::Action::Finish:
      if (auto keyboard = engine::ui::TouchScreenKeyboard::Current()) keyboard->Finish();
      break;
    case InputStep::Action::Key:
    case InputStep::Action::Hold: {
      const std::string name = engine::KeyCodes::Name(step.key);
      engine::LogInfo(step.action == InputStep::Action::Key
                          ? "Input: key " + name
                          : "Input: hold " + name + " for " + std::to_string(step.holdFrames) +
                                " frames");
      engine::Input::Instance().PressKey(step.key);
      InputStep release;
      // A "key" step keeps the default of 1 frame: pressed in frame 70, released in 71. "hold
      // Space 10" at 80 is released in 90. Parse refuses a hold below 1, so a release from a
      // script falls after its press.
      release.frame = frame + step.holdFrames;
      release.action = InputStep::Action::Release;
      release.key = step.key;
      // Added after this walk: the vector may grow.
      releases_.push_back(release);
      break;
    }
    case InputStep::Action::Release:
      engine::Input::Instance().ReleaseKey(step.key);
      break;
  }
}

}  // namespace quill::app
