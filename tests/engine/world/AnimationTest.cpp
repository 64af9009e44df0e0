// Clip sampling, the clip player and the state-machine animator.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "engine/templates/Instantiate.h"
#include "engine/templates/Template.h"
#include "engine/world/Animation.h"
#include "engine/world/Animator.h"
#include "engine/world/AnimatorController.h"

namespace quill::engine {
namespace {

// Values are one flat list, key after key: three floats a key for a translation, four for a
// rotation. A cubic spline key takes three such groups in the order in-tangent, value,
// out-tangent, so two translation keys need 18 floats. Nothing here checks that the counts match
// the times.
AnimationChannel Channel(KeyInterpolation interpolation, std::vector<float> times,
                         std::vector<float> values,
                         AnimatedProperty property = AnimatedProperty::kTranslation) {
  AnimationChannel c;
  c.property = property;
  c.interpolation = interpolation;
  c.times = std::move(times);
  c.values = std::move(values);
  return c;
}

// A step key holds its value until the next key's exact time, so 0.99 still gives 0 and 1 gives
// 10. Times before the first key or after the last give that key's value, without extrapolation,
// and NaN gives the first key.
TEST(ClipSampling, StepLinearAndCubicSplineKeysAtKnownTimes) {
  const AnimationChannel step =
      Channel(KeyInterpolation::kStep, {0, 1, 2}, {0, 0, 0, 10, 0, 0, 20, 0, 0});
  const AnimationChannel linear = Channel(KeyInterpolation::kLinear, {0, 2}, {0, 0, 0, 8, 4, -2});
  // Cubic: value 0 -> 1 over [0, 2] with out-tangent 1 at the start and in-tangent 0 at the end.
  const AnimationChannel cubic = Channel(KeyInterpolation::kCubicSpline, {0, 2},
                                         {0, 0, 0, 0, 0, 0, 1, 0, 0,  //
                                          0, 0, 0, 1, 0, 0, 0, 0, 0});
  struct Case {
    const AnimationChannel* channel;
    float time;
    float x;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {&step, 0, 0},
      {&step, 0.99f, 0},
      {&step, 1, 10},
      {&step, 1.5f, 10},
      {&step, 7, 20},
      {&step, -1, 0},
      {&step, nan, 0},
      {&linear, 0.5f, 2},
      {&linear, 1, 4},
      {&linear, 2, 8},
      {&linear, 9, 8},
      // h10(0.5) * dt * m0 + h01(0.5) * 1 = 0.125 * 2 * 1 + 0.5
      {&cubic, 1, 0.75f},
      {&cubic, 0, 0},
      {&cubic, 2, 1},
  };
  for (const Case& c : cases) {
    // Room for four floats, the width of a rotation, although these channels are read as three.
    float out[4];
    c.channel->Sample(c.time, out);
    EXPECT_NEAR(out[0], c.x, 1e-5f) << "time " << c.time;
  }
  // The x column alone would not catch mixed-up components, so y and z are checked too: halfway
  // from 0 to 4 and from 0 to -2.
  float out[4];
  linear.Sample(1, out);
  EXPECT_FLOAT_EQ(out[1], 2);
  EXPECT_FLOAT_EQ(out[2], -1);
}

// The keys are no turn and a quarter turn about z, where s is both the sine and the cosine of 45
// degrees. Halfway must be a 45 degree turn, z about 0.383 and w about 0.924. The channel is
// sampled directly, so the angle keeps its sign, unlike on a placed model.
TEST(ClipSampling, LinearRotationsTurnAtAnEvenRate) {
  const float s = std::sqrt(0.5f);
  const AnimationChannel turn = Channel(KeyInterpolation::kLinear, {0, 1}, {0, 0, 0, 1, 0, 0, s, s},
                                        AnimatedProperty::kRotation);
  float q[4];
  turn.Sample(0.5f, q);
  EXPECT_NEAR(Quaternion::Angle(Quaternion(q[0], q[1], q[2], q[3]), Quaternion::Euler(0, 0, 45)), 0,
              0.01f);
}

// Loop keeps the remainder (2.5 gives 0.5), ping-pong runs back from the end (2 - 1.25 = 0.75) and
// once holds at the length. NaN and a clip of length 0, which has no remainder to take, both map
// to 0.
TEST(ClipSampling, WrapModesMapPlayingTimeIntoTheClip) {
  EXPECT_FLOAT_EQ(WrapTime(2.5f, 1, WrapMode::kLoop), 0.5f);
  EXPECT_FLOAT_EQ(WrapTime(1.25f, 1, WrapMode::kPingPong), 0.75f);
  EXPECT_FLOAT_EQ(WrapTime(3, 1, WrapMode::kOnce), 1);
  EXPECT_FLOAT_EQ(WrapTime(std::nanf(""), 1, WrapMode::kLoop), 0);
  EXPECT_FLOAT_EQ(WrapTime(5, 0, WrapMode::kLoop), 0);
}

// The strip placed as a bundle would place it, with the given placement keys.
struct Placed {
  // Must stay the first member: members are initialized in declaration order, so the world exists
  // before the model loads, and it is destroyed after the others.
  testing::WorldScene scene;
  ModelAsset* model = testing::LoadModel(testing::GlbBuilder::SkinnedStrip().Glb());
  // Stays null when no controller JSON is given; the resolver passed to Expand returns it as it
  // stands.
  AnimatorControllerAsset* controller = nullptr;
  GameObject* root = nullptr;
  Transform* rootBone = nullptr;
  Transform* tip = nullptr;

  // Takes the placement by value because it adds keys to it. The controller has to be parsed and
  // stored before Expand runs, since the second resolver hands out that member. Both resolvers
  // ignore the name they are asked for. The expanded JSON is then parsed as a template and
  // instantiated, and the bones are looked up by their node path.
  explicit Placed(nlohmann::json placement, const char* controllerJson = nullptr) {
    if (controllerJson) {
      controller = AssetStore::Instance().Add<AnimatorControllerAsset>(
          "c", kNoObject,
          std::make_shared<AnimatorController>(AnimatorController::Parse(controllerJson, "c")));
      placement["controller"] = "c";
    }
    placement["name"] = "Strip";
    placement["model"] = "strip";
    ModelPlacement::Expand(
        placement, [this](const std::string&) { return model; },
        [this](const std::string&) -> const AnimatorControllerAsset* { return controller; },
        "test");
    TemplateLoadResult t = Template::Parse(placement.dump(), "test");
    EXPECT_TRUE(t) << t.error;
    root = Instantiate(*t);
    rootBone = root->transform()->Find("Armature/Root");
    tip = root->transform()->Find("Armature/Root/Tip");
  }
  // Local to Root, so Root's own movement does not show in it; in degrees, with a negative turn
  // read back as 360 minus its size.
  float TipAngle() const { return tip->localEulerAngles().z; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.world.loop().Step();
  }
};

// No clip is named, so this also shows that swim is the default: 30 frames of its one second give
// a normalized time of 0.5.
TEST(ClipPlayer, PlaysTheDefaultClipIntoTheTransformsEveryFrame) {
  Placed p(nlohmann::json{{"animation", {{"wrapMode", "Loop"}}}});
  auto* player = p.root->GetComponent<Animation>();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isPlaying());
  p.Frames(30);  // half a second at 1/60
  // glTF's +90 about z is -90 here (x mirrored): halfway is -45, read back as 315.
  EXPECT_NEAR(p.TipAngle(), 315, 0.5f);
  EXPECT_NEAR(player->GetState("swim")->normalizedTime(), 0.5f, 1e-3f);
  p.Frames(15);
  EXPECT_FLOAT_EQ(p.rootBone->localPosition().x, -2);  // past the step key at 0.5 s, mirrored
  // 90 frames in all, 1.5 seconds. The normalized time keeps counting whole loops rather than
  // wrapping to 0.5.
  p.Frames(45);
  EXPECT_NEAR(player->GetState("swim")->normalizedTime(), 1.5f, 1e-3f);  // looping on
  EXPECT_TRUE(player->IsPlaying("swim"));
  // Stop also rewinds, so the nameless Play that follows starts the default clip from 0.
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FLOAT_EQ(player->GetState("swim")->time, 0);
  EXPECT_TRUE(player->Play());
  EXPECT_TRUE(player->IsPlaying("swim"));
}

TEST(ClipPlayer, CrossFadeMovesTheWeightOverItsSeconds) {
  Placed p(nlohmann::json{{"animation", {{"wrapMode", "Loop"}}}});
  auto* player = p.root->GetComponent<Animation>();
  player->CrossFade("hit", 0.5f);
  struct Step {
    float seconds;
    float hit;
    float swim;
  };
  for (const Step& s :
       std::vector<Step>{{0.125f, 0.25f, 0.75f}, {0.25f, 0.75f, 0.25f}, {0.25f, 1, 0}}) {
    // Steps the player directly, not through the world loop, so the times are exact and not
    // multiples of a frame.
    player->Step(s.seconds);
    EXPECT_NEAR(player->GetState("hit")->weight, s.hit, 1e-4f);
    EXPECT_NEAR(player->GetState("swim")->weight, s.swim, 1e-4f);
  }
  // The clip hit is itself only 0.5 seconds long; it still plays at 0.625 because the placement's
  // wrap mode is Loop.
  EXPECT_FALSE(player->IsPlaying("swim"));  // faded out and stopped
  EXPECT_TRUE(player->IsPlaying("hit"));
  // A fade of 0 is an immediate switch.
  player->CrossFade("swim", 0);
  EXPECT_TRUE(player->IsPlaying("swim"));
  EXPECT_FALSE(player->IsPlaying("hit"));
}

// Weights count only among the clips that animate the same property. At half weight swim still
// turns Tip by the full 45 degrees of its midpoint, as no other clip shares that rotation, and a
// property it lacks keeps the value it had.
TEST(ClipPlayer, BlendsTheTwoPosesHalfwayThroughAFade) {
  Placed p(nlohmann::json{{"animation", {{"playAutomatically", false}}}});
  auto* player = p.root->GetComponent<Animation>();
  player->Play("hit");  // Root's scale 1 -> 2 over 0.5 s
  player->Step(0.5f);
  EXPECT_NEAR(p.rootBone->localScale().x, 2, 1e-4f);
  player->CrossFade("swim", 1);
  player->Step(0.5f);
  // hit ended (Once) leaving Root at 2; swim, fading in alone, does not animate scale.
  EXPECT_NEAR(p.rootBone->localScale().x, 2, 1e-4f);
  // Rotation: only swim animates Tip, so it drives it fully.
  EXPECT_NEAR(p.TipAngle(), 315, 0.5f);
}

TEST(ClipPlayer, OnceClipsStopAtTheirEndAndUnknownNamesAreRefused) {
  Placed p(nlohmann::json{
      {"animation", {{"playAutomatically", false}, {"wrapModes", {{"hit", "Once"}}}}}});
  auto* player = p.root->GetComponent<Animation>();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_TRUE(player->Play("hit"));
  // Past the clip's 0.5 seconds, so the step has to land on the last key and then stop the clip.
  player->Step(0.6f);
  EXPECT_FALSE(player->IsPlaying("hit"));
  EXPECT_NEAR(p.rootBone->localScale().x, 2, 1e-4f);  // its last pose stays
  // An unknown name is reported by the return value and a warning, not by an exception.
  EXPECT_FALSE(player->Play("jump"));
  EXPECT_TRUE(p.scene.log.Contains(LogLevel::Warning, "no clip named \"jump\""));
  player->Step(std::nanf(""));  // a time that is no number moves nothing
}

// Times here are fractions, not seconds: exitTime 1 is the end of hit, and duration 0.5 is half of
// hit's 0.5 seconds. A duration of 0 switches at once. There is no parameter list; the triggers
// are the ones the transitions name. The state idle has no clip on purpose.
constexpr const char* kStates = R"({
  "layers": [ { "name": "Base Layer", "defaultState": "swim",
    "states": [ { "name": "swim", "clip": "swim", "loop": true },
                { "name": "hit", "clip": "hit" },
                { "name": "idle" } ],
    "transitions": [ { "from": "swim", "to": "hit", "trigger": "hit", "duration": 0 },
                     { "from": "hit", "to": "swim", "exitTime": 1, "duration": 0.5 },
                     { "from": "Any", "to": "idle", "trigger": "rest" } ] } ] })";

TEST(Animator, NamesHashToCrc32AndStatesAreFoundByShortAndFullName) {
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits. It does not fit a
  // positive 32-bit int, so the hash is compared as a negative number.
  EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<std::int32_t>(0xCBF43926u));
  EXPECT_EQ(Animator::StringToHash(""), 0);
  Placed p(nlohmann::json::object(), kStates);
  auto* animator = p.root->GetComponent<Animator>();
  ASSERT_TRUE(animator);
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("hit")));
  EXPECT_TRUE(animator->HasState(0, Animator::StringToHash("Base Layer.hit")));
  EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("jump")));
  // The controller has one layer, number 0. Asking for a layer beyond it yields false or an info
  // marked invalid instead of failing.
  EXPECT_FALSE(animator->HasState(1, Animator::StringToHash("hit")));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swim"));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.swim"));
  EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(3).valid);
}

TEST(Animator, PlayFromANormalizedTimeAndIgnoreUnknownStates) {
  Placed p(nlohmann::json::object(), kStates);
  auto* animator = p.root->GetComponent<Animator>();
  // Play applies the pose at once: the angle is read before a frame has run.
  animator->Play("swim", 0, 0.5f);
  EXPECT_NEAR(p.TipAngle(), 315, 0.5f);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  // A refused Play must leave the current state as it was, which the next line and the frames
  // after it rely on.
  animator->Play("jump", 0, 0);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swim"));
  EXPECT_TRUE(p.scene.log.Contains(LogLevel::Warning, "no state with hash"));
  p.Frames(60);  // a second more: looping, past 1
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-3f);
  // Speed 0 freezes the state: ten more frames leave the time at 1.5.
  animator->SetSpeed(0);
  p.Frames(10);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-3f);
}

TEST(Animator, TriggersDriveTransitionsAndExitTimesReturn) {
  Placed p(nlohmann::json::object(), kStates);
  auto* animator = p.root->GetComponent<Animator>();
  // Setting a trigger only latches it; the transition is taken on the next frame, which also
  // clears it. With duration 0 that one frame is enough to arrive in hit.
  animator->SetTrigger("hit");
  EXPECT_TRUE(animator->GetTrigger("hit"));
  p.Frames(1);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("hit"));
  EXPECT_FALSE(animator->GetTrigger("hit"));  // consumed
  p.Frames(31);  // hit lasts 0.5 s: its exit time starts a fade of half its length
  EXPECT_TRUE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("swim"));
  // Hit needs 30 frames to reach its end and the fade 15 more. 31 + 16 is 47, two frames of slack
  // against rounding.
  p.Frames(16);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swim"));
  // A trigger reset before the frame fires nothing.
  animator->SetTrigger("hit");
  // Triggers are looked at once a frame, so a set and a reset between two frames cancel out.
  animator->ResetTrigger("hit");
  p.Frames(2);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swim"));
  // "Any" reaches idle from wherever; idle has no clip and lasts a second.
  animator->SetTrigger("rest");
  p.Frames(1);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1);
  // No transition names this trigger, so setting it only logs a warning.
  animator->SetTrigger("nothing");
  EXPECT_TRUE(p.scene.log.Contains(LogLevel::Warning, "no trigger"));
}

TEST(Animator, CrossFadeTakesAFractionOfTheCurrentStateAndBlends) {
  Placed p(nlohmann::json::object(), kStates);
  auto* animator = p.root->GetComponent<Animator>();
  animator->CrossFade("hit", 0.5f);  // half of swim's second
  EXPECT_TRUE(animator->IsInTransition(0));
  p.Frames(15);  // a quarter second: halfway
  EXPECT_TRUE(animator->IsInTransition(0));
  // hit scales Root 1 -> 2 over 0.5 s: at 0.25 s on the spline 1.5, the only scale there is.
  EXPECT_NEAR(p.rootBone->localScale().x, 1.5f, 0.05f);
  // 31 frames in all, one more than the 30 that the half-second fade takes.
  p.Frames(16);
  EXPECT_FALSE(animator->IsInTransition(0));
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("hit"));
}

TEST(Animator, ControllersThatDoNotReadAreRefused) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each text breaks one rule, and the message is only a fragment of the expected error, so the
  // wording around it may change.
  const std::vector<Case> cases = {
      {"[]", "must be a JSON object"},
      {"{", "not valid JSON"},
      {R"({"layers": []})", "non-empty array"},
      {R"({"layers": [{"states": [{"clip": "x"}]}]})", "\"name\" is missing"},
      {R"({"layers": [{"states": [{"name": "a"}, {"name": "a"}]}]})", "two states"},
      {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b", "trigger": "t"}]}]})",
       "no state named \"b\""},
      {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a"}]}]})",
       "needs a \"trigger\" or an \"exitTime\""},
      {R"({"parameters": [{"name": "f", "type": "Float"}], "layers": [{"states": [{"name": "a"}]}]})",
       "\"Trigger\""},
      {R"({"layers": [{"states": [{"name": "a", "speed": "fast"}]}]})", "must be a number"},
  };
  for (const Case& c : cases) {
    try {
      AnimatorController::Parse(c.json, "c");
      // Reached only when Parse accepts the text. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Animator, AStateWhoseClipIsMissingMovesNothing) {
  testing::WorldScene scene;
  GameObject* o = GameObject::Create("o");
  auto* animator = o->AddComponent<Animator>();
  // The empty second argument supplies no clips, so "gone" cannot be found. The warning comes from
  // SetController itself, before a frame runs, and the state is entered all the same.
  animator->SetController(std::make_shared<AnimatorController>(AnimatorController::Parse(
                              R"({"layers": [{"states": [{"name": "a", "clip": "gone"}]}]})", "c")),
                          {});
  EXPECT_TRUE(scene.log.Contains(LogLevel::Warning, "names the clip \"gone\""));
  scene.world.loop().Step();
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("a"));
  EXPECT_EQ(o->transform()->localPosition(), Vector3());
}

}  // namespace
}  // namespace quill::engine
