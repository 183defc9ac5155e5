// Placeholder loaders until the data-file work lands: they take the blocks and
// leave the page model as it is.
#include "content/loaders.h"

#include "content/page_model.h"
#include "platform/pc.h"

void loadCursorImages() {
    cursorImages = static_cast<CursorImages*>(pc::dos::allocate(sizeof(CursorImages)));
}

void loadFont() {
    font = static_cast<Font*>(pc::dos::allocate(FONT_BLOCK_SIZE));
}

void loadCommonResources() {
    pageTable.lastPage = 0;
}

void loadPage(int32_t) {
    pageText[0] = END_OF_TEXT;
}
