# Sourced by the batch benchmarks: `make_frames <build> <work> <count>` makes
# <work>/frame.pgm, a 2200 x 2200 tilted slit (the build's make_example, from
# examples/make_example.cpp), and <count> copies of it in <work>/frames.
make_frames() {
  local build=$1 work=$2 count=$3 i
  mkdir "$work/frames"
  "$build/make_example" 2200 2200 >"$work/frame.pgm"
  for ((i = 0; i < count; i++)); do cp "$work/frame.pgm" "$work/frames/f$i.pgm"; done
}
