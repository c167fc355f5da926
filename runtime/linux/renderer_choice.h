#pragma once
// WebKitGTK paints through DMA-BUF buffers shared with the GPU. On GPU
// stacks where that path paints nothing (some proprietary drivers, some
// compositors, no render node at all) the window stays blank, so the
// program picks the shared-memory renderer there on its own, before GTK
// and WebKit start. VANTREL_RENDERER=gpu or =software forces either; a
// WEBKIT_DISABLE_DMABUF_RENDERER the user set is left as it is.
namespace vantrel {

void ChooseRenderer();

}  // namespace vantrel
