/*
 * Builds a drop shadow once and keeps it. KeptShadow::draw fills the path, shifted by the shadow
 * offset, as white coverage into a single-channel image the size of the shifted bounds grown by
 * radius + 1. blurShadowMask then blurs that image, and draw paints it tinted with the shadow
 * colour. The path, radius and offset are kept beside the mask, so a later call with the same
 * values skips the fill and the blur. The colour is not compared, so a colour change alone reuses
 * the mask.
 */
#include "ui/panels/HelpOverlayShadow.h"

namespace zembrik2ui {
namespace {

// One pass of the three-tap mean along a line of count values, step bytes apart.
void blurLine(juce::uint8* d, int count, int step)
{
    // The pixels are overwritten in place, so the unblurred left neighbour is carried here; each
    // tap must read old values, not blurred ones.
    juce::uint32 previous = d[0];
    // The first tap has no left neighbour and counts it as 0. Adding 1 before dividing by 3 rounds
    // to nearest: 255, 255 gives 511 / 3 = 170.
    d[0] = static_cast<juce::uint8>((d[0] + d[step] + 1) / 3);
    for (int i = 1; i < count - 1; ++i) {
        juce::uint8* here = d + i * step;
        const juce::uint32 value = *here;
        *here = static_cast<juce::uint8>((previous + value + here[step] + 1) / 3);
        previous = value;
    }
    juce::uint8* last = d + (count - 1) * step;
    *last = static_cast<juce::uint8>((previous + *last + 1) / 3);
}

} // namespace

void blurShadowMask(juce::Image& mask, int radius)
{
    // A read-write BitmapData writes its pixels back to the image when it goes out of scope.
    const juce::Image::BitmapData bits(mask, juce::Image::BitmapData::readWrite);
    // blurLine reads d[step], so lines shorter than three pixels are left unblurred.
    if (bits.width < 3 || bits.height < 3)
        return;
    // A radius of 0 or less gives no passes and leaves the hard-edged fill.
    const int passes = 2 * radius;
    for (int y = 0; y < bits.height; ++y)
        for (int i = 0; i < passes; ++i)
            blurLine(bits.getLinePointer(y), bits.width, bits.pixelStride);
    // A line stride from the pixel at row 0 walks down one column.
    for (int x = 0; x < bits.width; ++x)
        for (int i = 0; i < passes; ++i)
            blurLine(bits.getPixelPointer(x, 0), bits.height, bits.lineStride);
}

void KeptShadow::draw(juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow)
{
    // Colour is left out of the comparison because it is applied only when the mask is drawn.
    const bool same = mask.isValid() && path == shape && shadow.radius == kind.radius && shadow.offset == kind.offset;
    if (!same) {
        shape = path;
        kind = shadow;
        // The extra pixel beyond the radius leaves room for the blur to spread past the shape.
        at = (path.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded(shadow.radius + 1);
        mask = {};
        // At two pixels or less the mask stays invalid and nothing is drawn.
        if (at.getWidth() > 2 && at.getHeight() > 2) {
            mask = juce::Image(juce::Image::SingleChannel, at.getWidth(), at.getHeight(), true);
            {
                // The Graphics lives in its own block so that it finishes drawing into the mask
                // before the blur reads it.
                juce::Graphics coverage(mask);
                coverage.setColour(juce::Colours::white);
                // The path is moved into mask coordinates: the shadow offset is added, then the
                // mask's top-left corner is taken away.
                coverage.fillPath(path, juce::AffineTransform::translation(static_cast<float>(shadow.offset.x - at.getX()),
                                                                           static_cast<float>(shadow.offset.y - at.getY())));
            }
            blurShadowMask(mask, shadow.radius);
        }
    }
    if (mask.isValid()) {
        g.setColour(shadow.colour);
        // With fillAlphaChannelWithCurrentBrush true, the single-channel mask acts as alpha for
        // the shadow colour.
        g.drawImageAt(mask, at.getX(), at.getY(), true);
    }
}

} // namespace zembrik2ui
