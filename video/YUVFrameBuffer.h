#pragma once
// One planar YUV 4:2:0 picture shared by the decoders and the renderer.
// Planes are malloc'd; rows are packed one after another.

#include <pthread.h>

#include <cstdint>

struct YUVFrameBuffer {
    std::uint8_t* luma;
    std::uint8_t* chromaB;
    std::uint8_t* chromaR;
    int lumaSize;
    int chromaBSize;
    int chromaRSize;
    int width;
    int height;  // as shown (the software decoder leaves out the bottom three rows)
    int reserved;
    pthread_rwlock_t lock;
};
