#pragma once
// Short limits for the office's calls (opening, macros, closing) for the
// life of the object, so that a test of an office that does not answer
// ends soon; the program-wide limits come back afterwards.

#include "platform/office/wordprocessor.h"

#include <chrono>

class ShortOfficeLimits {
public:
    explicit ShortOfficeLimits(std::chrono::milliseconds limit) : saved_(WordProcessor::limits()) {
        WordProcessor::limits().load = WordProcessor::limits().macro =
            WordProcessor::limits().close = limit;
    }
    ~ShortOfficeLimits() { WordProcessor::limits() = saved_; }
    ShortOfficeLimits(const ShortOfficeLimits&) = delete;
    ShortOfficeLimits& operator=(const ShortOfficeLimits&) = delete;

private:
    OfficeLimits saved_;
};
