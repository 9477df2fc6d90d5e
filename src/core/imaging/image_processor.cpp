#include "core/imaging/image_processor.h"

#include "core/imaging/changed_text.h"

#include <algorithm>
#include <cmath>
#include <malloc.h>
#include <mutex>

namespace quillory {
namespace {

// The two jobs of one call; the last to finish settles the promise.
struct Pending {
    std::promise<ProcessedImage> promise;
    std::mutex mutex;
    int remaining = 0;
    ProcessedImage result;
    std::exception_ptr encodeError;
    std::exception_ptr recognizeError;

    void finish() {
        std::unique_lock lock(mutex);
        if (--remaining > 0) return;
        lock.unlock();
        if (encodeError) {
            promise.set_exception(encodeError);
        } else if (recognizeError) {
            promise.set_exception(recognizeError);
        } else {
            promise.set_value(std::move(result));
        }
    }
};

}  // namespace

ImageProcessor::ImageProcessor(std::shared_ptr<TextRecognizer> recognizer)
    : recognizer_(recognizer ? std::move(recognizer) : std::make_shared<TesseractRecognizer>()) {}

void ImageProcessor::returnFreedMemory() { malloc_trim(0); }

double ImageProcessor::clampedQuality(double quality) {
    if (std::isnan(quality)) return 0.1;
    return std::clamp(quality, 0.1, 1.0);
}

std::future<ProcessedImage> ImageProcessor::process(std::shared_ptr<const ScreenImage> image, double quality,
                                                    std::optional<std::string> text,
                                                    std::optional<EarlierText> earlier) {
    auto pending = std::make_shared<Pending>();
    auto future = pending->promise.get_future();
    const bool recognises = !text;
    pending->remaining = recognises ? 2 : 1;
    if (text) pending->result.text = std::move(*text);
    const double clamped = clampedQuality(quality);

    encoder_.submit([pending, image, clamped] {
        try {
            pending->result.jpeg = encode(image->view(), clamped);
        } catch (...) {
            pending->encodeError = std::current_exception();
        }
        pending->finish();
    });
    if (recognises) {
        reader_.submit([pending, image, recognizer = recognizer_, earlier = std::move(earlier)] {
            try {
                pending->result.page = earlier ? ChangedText::read(*recognizer, image->view(), earlier->page, earlier->changed)
                                               : recognizer->read(image->view());
                pending->result.text = pending->result.page.text();
            } catch (...) {
                pending->recognizeError = std::current_exception();
            }
            pending->finish();
        });
    }
    return future;
}

}  // namespace quillory
