// Head images from the local operator service, shared by every waiting image; QR pictures.
#include "platform/WXHeadsMgr.h"

#include <turbojpeg.h>

#include <nlohmann/json.hpp>

#include "WebFixture.h"
#include "engine/scene/GameObject.h"

namespace quill::platform {
namespace {

// Stands in for an image on screen and keeps each picture it is given. The length of `shown` is
// therefore the number of deliveries, and comparing its pointers tells whether two images share
// one picture.
class ShownImage : public engine::Behaviour {
 public:
  std::vector<std::shared_ptr<const HeadPicture>> shown;
  // The handle lets the manager find out that the component has been destroyed. That check has to
  // come before the callback, which captures a plain `this`.
  HeadImageTarget Target() {
    return {engine::Handle<engine::Component>(this),
            [this](const std::shared_ptr<const HeadPicture>& p) { shown.push_back(p); }};
  }
};

class WXHeadsMgrTest : public test::WebFixture {
 protected:
  ShownImage* NewImage() { return engine::GameObject::Create("head")->AddComponent<ShownImage>(); }
  std::string Url(const std::string& name) { return service_.base() + "heads/" + name; }
  // The number of requests that reached the service for this image, 0 if it has no entry yet.
  // downloadsStarted is the manager's own count, so the two check each other.
  int Served(const std::string& name) {
    const auto stats = nlohmann::json::parse(test::Fetch(service_.base() + "test/stats").body);
    return stats["stats"].value("head." + name, 0);
  }
  test::OperatorService service_;
};

TEST_F(WXHeadsMgrTest, ThreeImagesShareOneDownload) {
  WXHeadsMgr* heads = WXHeadsMgr::Instance();
  ShownImage* images[] = {NewImage(), NewImage(), NewImage()};
  // All three ask before a frame has run, so the second and third find the download under way and
  // have to join it.
  for (ShownImage* image : images) heads->GetWXHead(Url("red.png"), image->Target());
  ASSERT_TRUE(FramesUntil([&] { return !heads->IsLoading(Url("red.png")); })) << log_.Text();
  EXPECT_EQ(heads->downloadsStarted(), 1);
  EXPECT_EQ(Served("red.png"), 1);
  for (ShownImage* image : images) {
    ASSERT_EQ(image->shown.size(), 1u);
    // Compares the pointers, not the pixels: equal copies would fail.
    EXPECT_EQ(image->shown[0], images[0]->shown[0]) << "one picture for all";
  }
  const auto& picture = *images[0]->shown[0];
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(picture.height, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  // Cached: a fourth image gets it at once; after ClearCache it is fetched again.
  ShownImage* later = NewImage();
  heads->GetWXHead(Url("red.png"), later->Target());
  // No frame has run since the request, so a cached picture has to be delivered inside GetWXHead
  // itself.
  EXPECT_EQ(later->shown.size(), 1u);
  heads->ClearCache();
  heads->GetWXHead(Url("red.png"), later->Target());
  ASSERT_TRUE(FramesUntil([&] { return later->shown.size() == 2; }));
  EXPECT_EQ(Served("red.png"), 2);
}

TEST_F(WXHeadsMgrTest, ADestroyedImageIsSkipped) {
  WXHeadsMgr* heads = WXHeadsMgr::Instance();
  ShownImage* gone = NewImage();
  ShownImage* kept = NewImage();
  heads->GetWXHead(Url("green.png"), gone->Target());
  heads->GetWXHead(Url("green.png"), kept->Target());
  // The image goes while its download is still waiting. `gone` dangles from here on, so the test
  // looks at `kept` and at the log.
  engine::DestroyImmediate(gone->gameObject());
  ASSERT_TRUE(FramesUntil([&] { return kept->shown.size() == 1; })) << log_.Text();
  EXPECT_FALSE(log_.Contains(engine::LogLevel::Error, "head"));
}

TEST_F(WXHeadsMgrTest, AFailedDownloadIsTriedAgainLater) {
  WXHeadsMgr* heads = WXHeadsMgr::Instance();
  ShownImage* image = NewImage();
  heads->GetWXHead(Url("fail-once.png"), image->Target());
  // A failed download delivers nothing, so the wait is for the end of loading and not for a
  // picture.
  ASSERT_TRUE(FramesUntil([&] { return !heads->IsLoading(Url("fail-once.png")); }));
  EXPECT_TRUE(image->shown.empty());
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "status 500")) << log_.Text();
  heads->GetWXHead(Url("fail-once.png"), image->Target());
  // Exactly one picture although the image asked twice: the request that failed must not be served
  // later along with the new one.
  ASSERT_TRUE(FramesUntil([&] { return image->shown.size() == 1; }));
  EXPECT_EQ(heads->downloadsStarted(), 2);
}

TEST_F(WXHeadsMgrTest, AnImageThatDoesNotDecodeIsNotCached) {
  WXHeadsMgr* heads = WXHeadsMgr::Instance();
  ShownImage* image = NewImage();
  heads->GetWXHead(Url("broken.png"), image->Target());
  ASSERT_TRUE(FramesUntil([&] { return !heads->IsLoading(Url("broken.png")); }));
  // The download itself succeeds here; it is the decoding that fails, and the waiting image is
  // then given nothing.
  EXPECT_TRUE(image->shown.empty());
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "does not decode")) << log_.Text();
  heads->GetWXHead("", image->Target());
  EXPECT_EQ(heads->downloadsStarted(), 1) << "an empty address does nothing";
}

TEST_F(WXHeadsMgrTest, AQrPictureIsMadeOncePerText) {
  WXHeadsMgr* heads = WXHeadsMgr::Instance();
  ShownImage* a = NewImage();
  ShownImage* b = NewImage();
  heads->SetShareQRTexture("https://example.invalid/s?c=1", a->Target());
  heads->SetShareQRTexture("https://example.invalid/s?c=1", b->Target());
  // Both calls have returned and no frame has run, so the picture is made during the first call
  // and reused in the second.
  EXPECT_EQ(heads->qrCodesMade(), 1);
  ASSERT_EQ(b->shown.size(), 1u);
  EXPECT_EQ(a->shown[0], b->shown[0]);
  EXPECT_EQ(a->shown[0]->width, 256);
  // Four bytes for each pixel, 262144 in all: the one-byte grey picture has been widened to RGBA.
  EXPECT_EQ(a->shown[0]->rgba.size(), 256u * 256u * 4u);
}

TEST(HeadPicture, DecodesJpegAndRefusesOtherBytes) {
  std::vector<std::uint8_t> rgb(8 * 8 * 3, 200);
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // The null pointer and zero size make the library allocate the output, which is why tjFree
  // releases it below. A pitch of 0 means rows without padding.
  ASSERT_EQ(tjCompress2(encoder, rgb.data(), 8, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0),
            0);
  std::vector<std::uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  std::string error;
  const auto picture = HeadPicture::Decode(bytes, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width, 8);
  // JPEG is lossy, hence the tolerance of 3. It has no alpha channel either, so the decoder must
  // fill in 255.
  EXPECT_NEAR(picture->rgba[0], 200, 3);
  EXPECT_EQ(picture->rgba[3], 255);
  // Forty bytes still begin with the JPEG signature, so the format is recognized and the decoding
  // has to fail. The four bytes below fail earlier, at the signature.
  bytes.resize(40);
  EXPECT_FALSE(HeadPicture::Decode(bytes, error));
  EXPECT_FALSE(HeadPicture::Decode(std::vector<std::uint8_t>{'G', 'I', 'F', '8'}, error));
  EXPECT_EQ(error, "neither PNG nor JPEG");
}

}  // namespace
}  // namespace quill::platform
