# Sourced by the batch benchmarks: `make_frames <root> <work> <count>` makes
# <work>/frame.pgm, a 2200 x 2200 tilted slit (examples/make_example.cpp),
# and <count> copies of it in <work>/frames.
make_frames() {
  local root=$1 work=$2 count=$3 i
  g++ -std=c++20 -O2 -o "$work/make_example" "$root/examples/make_example.cpp"
  mkdir "$work/frames"
  "$work/make_example" 2200 2200 >"$work/frame.pgm"
  for ((i = 0; i < count; i++)); do cp "$work/frame.pgm" "$work/frames/f$i.pgm"; done
}
