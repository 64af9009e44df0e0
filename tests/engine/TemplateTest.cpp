/*
 * Checks how JSON text or a live object becomes a tree of objects. Parse and LoadFile give a
 * result that tests false and carries an error when the input is refused; otherwise Instantiate
 * builds the whole tree and then runs the hooks of its active parts. Components are made by type
 * name through the registry, without arguments, so journals have to reach them by other ways: a
 * static pointer, or a walk over a tree built under an inactive parent.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Engine.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"
#include "engine/templates/Instantiate.h"

namespace quill::engine {
namespace {

using testing::Recorder;
using Journal = std::vector<std::string>;

// Lets templates make a Recorder from its type name; an unregistered type would be left out with
// an error, as NoSuchThing is below.
QUILL_REGISTER_COMPONENT(Recorder);

const std::string kData = std::string(QUILL_TEST_DATA_DIR) + "/data/";

// Recorders made by the registry know no journal; this hands them one as they appear.
void AttachJournal(GameObject* root, Journal* journal) {
  // Walks the children by index because GetComponentsInChildren skips inactive objects unless told
  // otherwise, and hidden parts need the journal too.
  for (Recorder* r : root->GetComponents<Recorder>()) r->SetJournal(journal);
  for (std::size_t i = 0; i < root->childCount(); ++i) AttachJournal(root->GetChild(i), journal);
}

// A component that tells the journal when its Awake ran, and whether the rest of the
// tree was there already.
struct AwakeProbe : Behaviour {
  QUILL_COMPONENT(AwakeProbe)
  inline static Journal* journal = nullptr;
  void Awake() override {
    // The leading slash anchors the path at a root object. Shown is the child, so finding it while
    // the parent wakes proves that the tree was built before any Awake ran. The path ties this
    // probe to a template named Win.
    bool treeThere = GameObject::Find("/Win(Clone)/Shown") != nullptr;
    journal->push_back(name() + ".Awake" + (treeThere ? "(tree complete)" : "(tree partial)"));
  }
  void OnEnable() override { journal->push_back(name() + ".OnEnable"); }
  void Start() override { journal->push_back(name() + ".Start"); }
};
QUILL_REGISTER_COMPONENT(AwakeProbe);

TEST(Templates, AnActiveTemplateIsAwokenDuringInstantiationAfterTheTreeIsBuilt) {
  Journal journal;
  World world;
  // Awake runs before Instantiate returns, too early to hand anything to the instance, so the
  // static pointer is set beforehand.
  AwakeProbe::journal = &journal;
  TemplateLoadResult t = Template::Parse(R"({
    "name": "Win",
    "components": [ { "type": "AwakeProbe" } ],
    "children": [ { "name": "Shown", "components": [ { "type": "AwakeProbe" } ] } ] })",
                                         "win.json");
  ASSERT_TRUE(t) << t.error;
  GameObject* win = Instantiate(*t);
  EXPECT_EQ(win->name(), "Win(Clone)");
  EXPECT_EQ(journal, (Journal{"Win(Clone).Awake(tree complete)", "Win(Clone).OnEnable",
                              "Shown.Awake(tree complete)", "Shown.OnEnable"}));
  // Cleared so that the next check shows Start alone: it waits for the first frame and is not part
  // of Instantiate.
  journal.clear();
  world.loop().Step();
  EXPECT_EQ(journal, (Journal{"Win(Clone).Start", "Shown.Start"}));
}

TEST(Templates, FileValuesReachTheObjectsAndInactivePartsWaitForActivation) {
  Journal journal;
  World world;
  TemplateLoadResult t = Template::LoadFile(kData + "panel.json");
  ASSERT_TRUE(t) << t.error;
  GameObject* holder = GameObject::Create("holder");
  holder->SetActive(false);  // build without hooks so the journal can be attached first
  GameObject* panel = Instantiate(*t, holder);
  AttachJournal(panel, &journal);
  holder->SetActive(true);
  // Parents come before children. The recorder on Off is disabled, so it gets Awake but no
  // OnEnable. Hidden and Deep are missing here because they wait for the SetActive(true) further
  // down.
  EXPECT_EQ(journal, (Journal{"Panel(Clone).Awake", "Panel(Clone).OnEnable", "Shown.Awake",
                              "Shown.OnEnable", "Off.Awake"}));

  EXPECT_EQ(panel->GetComponent<Recorder>()->label, "root");
  Transform* tr = panel->transform();
  EXPECT_EQ(tr->localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(tr->localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(tr->localScale(), Vector3(2, 2, 2));
  // The search begins with the object itself, so the panel's own recorder is found before those of
  // its children.
  EXPECT_EQ(panel->GetComponentInChildren<Recorder>()->gameObject(), panel);
  EXPECT_FALSE(tr->Find("Off")->gameObject()->GetComponent<Recorder>()->enabled());

  journal.clear();
  tr->Find("Hidden")->gameObject()->SetActive(true);
  EXPECT_EQ(journal, (Journal{"Hidden.Awake", "Hidden.OnEnable", "Deep.Awake", "Deep.OnEnable"}));
}

TEST(Templates, ACopyOfALiveObjectCarriesFieldsStateAndTransforms) {
  Journal journal;
  World world;
  GameObject* original = GameObject::Create("orig");
  auto* recorder = original->AddComponent<Recorder>();
  // Set after the component was made, so a copy built from initial values would fail the check on
  // label.
  recorder->label = "changed at run time";
  original->transform()->SetLocalPosition({5, 0, 0});
  GameObject* child = GameObject::Create("kid", original);
  child->AddComponent<Recorder>()->SetEnabled(false);
  child->SetActive(false);

  GameObject* holder = GameObject::Create("holder");
  GameObject* copy = Instantiate(original, holder);
  EXPECT_EQ(copy->name(), "orig(Clone)");
  EXPECT_EQ(copy->parent(), holder);
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->GetComponent<Recorder>()->label, "changed at run time");
  // The holder is active, so Awake has already run by the time Instantiate returns.
  EXPECT_TRUE(copy->GetComponent<Recorder>()->awakeCalled());
  EXPECT_EQ(copy->transform()->localPosition(), Vector3(5, 0, 0));
  GameObject* kid = copy->transform()->Find("kid")->gameObject();
  EXPECT_FALSE(kid->activeSelf());
  EXPECT_FALSE(kid->GetComponent<Recorder>()->enabled());
  // The copy of an inactive object is inactive too and has not been woken, even though its
  // components exist.
  EXPECT_FALSE(kid->GetComponent<Recorder>()->awakeCalled());
}

struct BadInput {
  const char* name;
  const char* text;
  // A fragment and not the whole message, so the wording around it may change.
  const char* expected;  // part of the error
};

class TemplatesRefuse : public ::testing::TestWithParam<BadInput> {};

TEST_P(TemplatesRefuse, BadInputWithALineNamingTheFile) {
  World world;
  LogCapture capture;
  // The text is passed in directly; the file name serves the messages, and both the returned error
  // and the log line must carry it.
  TemplateLoadResult t = Template::Parse(GetParam().text, "ui/bad.json");
  EXPECT_FALSE(t);
  EXPECT_NE(t.error.find("ui/bad.json"), std::string::npos) << t.error;
  EXPECT_NE(t.error.find(GetParam().expected), std::string::npos) << t.error;
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "ui/bad.json")) << capture.Text();
}

// The paths in the errors count from zero: in DeepChildFault "b" is children[0] and "c" is
// children[1], and its "yes" is a string where a boolean is needed. The case names become part of
// the test names, so they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Engine, TemplatesRefuse,
    ::testing::Values(
        BadInput{"NotJson", "{ nope", "not valid JSON"}, BadInput{"Empty", "", "not valid JSON"},
        BadInput{"NotAnObject", "[1, 2]", "must be a JSON object"},
        BadInput{"NoName", R"({"components": []})", "\"name\" must be a string"},
        BadInput{"BadVector", R"({"name": "a", "transform": {"localScale": [1, 2]}})",
                 "three numbers"},
        BadInput{"ComponentWithoutType", R"({"name": "a", "components": [{"fields": {}}]})",
                 "root/components[0]"},
        BadInput{"DeepChildFault",
                 R"({"name": "a", "children": [{"name": "b"}, {"name": "c", "active": "yes"}]})",
                 "root/children[1]: \"active\" must be true or false"},
        BadInput{"UnknownKey", R"({"name": "a", "colour": 1})", "unknown key \"colour\""}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(Templates, AFileThatDoesNotParseOrIsMissingIsLoggedByName) {
  World world;
  LogCapture capture;
  // Both failures come back as a result that tests false, not as an exception.
  EXPECT_FALSE(Template::LoadFile(kData + "broken.json"));
  EXPECT_FALSE(Template::LoadFile(kData + "missing.json"));
  // The fragment starts at the file name, so the check does not depend on the directory in front
  // of it.
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "broken.json\" is not valid JSON"))
      << capture.Text();
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "missing.json\" cannot be read")) << capture.Text();
}

TEST(Templates, NestingBeyondTheLimitIsRefusedNotRecursedInto) {
  World world;
  std::string text;
  // Opens 5000 levels that are closed again after the leaf. The text is valid JSON, so depth is
  // the one reason left to refuse it.
  for (int i = 0; i < 5000; ++i) text += R"({"name": "n", "children": [)";
  text += R"({"name": "leaf"})";
  for (int i = 0; i < 5000; ++i) text += "]}";
  LogCapture capture;
  TemplateLoadResult t = Template::Parse(text, "deep.json");
  EXPECT_FALSE(t);
  EXPECT_NE(t.error.find("deeper than the limit"), std::string::npos) << t.error;
}

TEST(Templates, FieldValuesNestedBeyondTheLimitAreRefusedNotRecursedInto) {
  World world;
  const int depth = 1000000;  // 2 MB of brackets, well below the size limit
  std::string text = R"({"name": "a", "components": [{"type": "Recorder", "fields": {"x": )";
  // The tail closes the fields, the component, the components array and the root, in that order,
  // so the text is well formed and only the nesting of x is at fault.
  text += std::string(depth, '[') + std::string(depth, ']') + "}}]}";
  LogCapture capture;
  TemplateLoadResult t = Template::Parse(text, "deep-fields.json");
  EXPECT_FALSE(t);
  EXPECT_NE(t.error.find("deep-fields.json"), std::string::npos) << t.error;
  EXPECT_NE(t.error.find("deeper than the limit"), std::string::npos) << t.error;
}

TEST(Templates, ADescriptionDeeperThanATemplateHoldsIsNotWrittenAsOne) {
  World world;
  GameObject* root = GameObject::Create("root");
  GameObject* last = root;
  for (int i = 0; i < 100000; ++i) last = GameObject::Create("n", last);
  // Describing the chain of 100001 objects and wrapping it in a Template must both work; the
  // refusal comes from ToJson, as an exception.
  Template deep("deep", DescribeObject(*root));
  EXPECT_THROW(deep.ToJson(), std::length_error);
}

TEST(Templates, AnUnknownComponentTypeIsLeftOutWithALine) {
  World world;
  LogCapture capture;
  TemplateLoadResult t = Template::Parse(R"({"name": "a", "components": [{"type": "NoSuchThing"},
                                              {"type": "Recorder", "fields": {"label": 5}}]})",
                                         "odd.json");
  // Neither fault fails the parse: the unknown type is skipped, and the number given as label
  // makes Recorder::ReadFields throw.
  ASSERT_TRUE(t);
  GameObject* a = Instantiate(*t);
  // The Recorder stays on the object although its fields could not be read.
  EXPECT_EQ(a->componentCount(), 2u);  // Transform and Recorder
  EXPECT_TRUE(capture.Contains(LogLevel::Error,
                               "\"odd.json\" line 1: unknown component type \"NoSuchThing\""))
      << capture.Text();
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "fields of Recorder on \"a(Clone)\" not read"))
      << capture.Text();
}

TEST(Templates, RegistryCreatesByName) {
  World world;
  EXPECT_TRUE(ComponentRegistry::Global().Has("Recorder"));
  GameObject* go = GameObject::Create("a");
  EXPECT_NE(go->AddComponentByName("Recorder"), nullptr);
  LogCapture capture;
  // An unknown name gives null and a logged error, so callers have to check the result.
  EXPECT_EQ(go->AddComponentByName("Nope"), nullptr);
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "unknown component type \"Nope\""));
  EXPECT_NE(go->GetComponentByTypeName("Recorder"), nullptr);
}

}  // namespace
}  // namespace quill::engine
