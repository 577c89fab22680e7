#include "ui/kit/FaceImages.h"

#include "ui/art/FaceArt.h"
#include "ui/kit/Palette.h"

#include <cmath>
#include <cstring>
#include <map>

namespace zembrik2ui {

namespace {

bool validKind(int kind) { return kind >= 0 && kind < layout::faceKindCount; }

// The image pixels that cover a grid rectangle of an image whose top-left is origin.
juce::Rectangle<int> pixelsOf(layout::Rect area, layout::Point origin)
{
    const float s = layout::imageScale;
    const int left = (int) std::floor(s * (area.getX() - origin.x));
    const int top = (int) std::floor(s * (area.getY() - origin.y));
    const int right = (int) std::ceil(s * (area.getRight() - origin.x));
    const int bottom = (int) std::ceil(s * (area.getBottom() - origin.y));
    return {left, top, right - left, bottom - top};
}

// Copies the pixels of rectangle from of src into dest, moved by offset.
void copyPixels(juce::Image& dest, juce::Point<int> offset, juce::Image src, juce::Rectangle<int> from)
{
    from = from.getIntersection(src.getBounds()).getIntersection(dest.getBounds() - offset);
    if (from.isEmpty())
        return;
    const juce::Image::BitmapData in(src, from.getX(), from.getY(), from.getWidth(), from.getHeight(),
                                     juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(dest, from.getX() + offset.x, from.getY() + offset.y, from.getWidth(),
                                from.getHeight(), juce::Image::BitmapData::writeOnly);
    jassert(in.pixelFormat == out.pixelFormat);
    for (int y = 0; y < from.getHeight(); ++y)
        std::memcpy(out.getLinePointer(y), in.getLinePointer(y), (size_t) (from.getWidth() * out.pixelStride));
}

juce::Rectangle<int> unionOf(const std::vector<juce::Rectangle<int>>& rects)
{
    juce::Rectangle<int> all;
    for (const auto& r : rects)
        all = all.isEmpty() ? r : all.getUnion(r);
    return all;
}

// The part of the plate (kind 0) under imageArea, with the given areas taken from the face
// in another state.
juce::Image plateWith(const art::FaceState& state, const std::vector<layout::Rect>& areas, bool night,
                      layout::Rect imageArea)
{
    std::vector<juce::Rectangle<int>> pixels;
    for (const auto& a : areas)
        pixels.push_back(pixelsOf(a, {0, 0}));
    const auto other = art::renderFaceState(state, unionOf(pixels));
    const auto frame = pixelsOf(imageArea, {0, 0});
    juce::Image image(juce::Image::RGB, frame.getWidth(), frame.getHeight(), false);
    copyPixels(image, -frame.getPosition(), faceImage(0, night), frame);
    for (const auto& p : pixels)
        copyPixels(image, -frame.getPosition(), other, p);
    return image;
}

} // namespace

juce::Rectangle<int> faceImageBounds(int kind)
{
    if (!validKind(kind))
        return {};
    const auto area = layout::faceImageArea(kind);
    return {juce::roundToInt(area.getWidth() * layout::imageScale), juce::roundToInt(area.getHeight() * layout::imageScale)};
}

juce::Image renderFaceImage(int kind, bool night)
{
    if (!validKind(kind))
        return {};
    if (kind == layout::glassKind)
        return art::renderGlass();
    const auto state = art::faceStateForKind(kind, night);
    if (kind == 0)
        return art::renderFaceState(state, faceImageBounds(0));
    if (kind == 1)
        return plateWith(state, layout::litFaceAreas(), night, layout::faceImageArea(0));
    if (kind == 4 || kind == 5) {
        // The unlit panel with only the switch taken from the lit one.
        auto image = faceImage(kind - 2, night).createCopy();
        const auto sw = pixelsOf(layout::switchLitArea(layout::soundKnobs[layout::pingPongSlot].x), {0, 0});
        const auto lit = art::renderFaceState(state, sw);
        copyPixels(image, -pixelsOf(layout::lowerPanel, {0, 0}).getPosition(), lit, sw);
        return image;
    }
    // Kinds 2, 3 and 7: the face with the panel instead of the keyboard, cropped.
    return plateWith(state, layout::panelOwnAreas(), night, layout::lowerPanel);
}

// The images drawn so far, by kind * 2 + night (the glass only by day). Released when JUCE
// shuts down, before the leak checks of its own statics run.
class FaceImageCache : private juce::DeletedAtShutdown {
public:
    ~FaceImageCache() override { clearSingletonInstance(); }

    std::map<int, juce::Image> images;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FaceImageCache)
};

JUCE_IMPLEMENT_SINGLETON(FaceImageCache)

juce::Image faceImage(int kind, bool night)
{
    if (!validKind(kind))
        return {};
    auto& images = FaceImageCache::getInstance()->images;
    const int key = kind * 2 + ((night && kind != layout::glassKind) ? 1 : 0);
    if (auto found = images.find(key); found != images.end())
        return found->second;
    auto image = renderFaceImage(kind, night);   // may fill other keys on the way
    return images.emplace(key, image).first->second;
}

void drawFaceImage(juce::Graphics& g, int kind, layout::Rect area, layout::Point origin, float opacity)
{
    drawFaceImage(g, kind, nightFlag(), area, origin, opacity);
}

void drawFaceImage(juce::Graphics& g, int kind, bool night, layout::Rect area, layout::Point origin, float opacity)
{
    const auto image = faceImage(kind, night);
    if (!image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    const auto imageOrigin = layout::faceImageOrigin(kind);
    const auto source = pixelsOf(area, imageOrigin).getIntersection(image.getBounds());
    if (source.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.setOpacity(opacity);
    const float half = 1.0f / layout::imageScale;
    g.drawImageTransformed(image.getClippedImage(source),
                           juce::AffineTransform::scale(half).translated(
                               (float) source.getX() * half + imageOrigin.x - origin.x,
                               (float) source.getY() * half + imageOrigin.y - origin.y));
}

} // namespace zembrik2ui
