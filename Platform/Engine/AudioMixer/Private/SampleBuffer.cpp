/*
 * Instantiates the sample buffer for float and 16-bit samples, compiling their non-template
 * members here.
 */
#include "SampleBuffer.h"

template class Audio::TSampleBuffer<float>;
template class Audio::TSampleBuffer<int16>;
