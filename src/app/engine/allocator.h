// Every frame makes and frees temporaries of a frame's size. By default glibc
// serves blocks that large with fresh mappings, so each frame pays for page
// faults on untouched memory; keeping them in the heap lets the next frame
// reuse the same pages. Call once at program start.
#pragma once

namespace ondulix {

void KeepFrameSizedBlocksInTheHeap();

}  // namespace ondulix
