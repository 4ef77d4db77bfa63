#pragma once
// Points-based sizes and rectangles of the video views.

struct VideoSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

struct VideoRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    VideoSize size() const { return {width, height}; }
    friend bool operator==(const VideoRect&, const VideoRect&) = default;
};
