# The encoder's benchmarks: the colour conversion against libyuv, the encoder core and writer against FFmpeg's
# command line on the same frames, and the memory of a last-seconds ring.
set(ZORVA_RECORDER_PRIVATE "${CMAKE_SOURCE_DIR}/Plugins/VarivuvUvavoDuvevede/Source/VarivuvUvavoDuvevede/Private")

add_executable(EncoderBenchmark EncoderBenchmark.cpp)
target_include_directories(EncoderBenchmark PRIVATE "${ZORVA_RECORDER_PRIVATE}")
zorva_link_executable(EncoderBenchmark VarivuvUvavoDuvevede)
target_link_libraries(EncoderBenchmark PRIVATE benchmark::benchmark yuv)

add_executable(RingMemoryBenchmark RingMemoryBenchmark.cpp)
target_include_directories(RingMemoryBenchmark PRIVATE "${ZORVA_RECORDER_PRIVATE}")
zorva_link_executable(RingMemoryBenchmark VarivuvUvavoDuvevede)
