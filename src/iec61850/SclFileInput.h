#pragma once
// An SCL file as the SAX parsers read it: plain or gzip-compressed (decompressed on the way) and
// counted against a limit, so that a broken file cannot grow without end.

#include <libxml/parser.h>
#include <zlib.h>

#include <cstddef>
#include <memory>
#include <type_traits>

struct GzFileCloser {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzFilePtr = std::unique_ptr<std::remove_pointer_t<gzFile>, GzFileCloser>;

// The parser keeps the entity declarations it saw in a document of its own even in SAX mode
// (without using them for us); the context does not free that document itself.
struct ParserCtxtFreer {
    void operator()(xmlParserCtxtPtr ctxt) const
    {
        if (ctxt->myDoc != nullptr)
            xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
    }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFreer>;

struct SclFileInput {
    gzFile file;
    std::size_t limit;
    std::size_t total = 0;
    bool readError = false;
    bool tooLarge = false;
};

// The parser's read callback; the context is an SclFileInput. -1 on a read error or once more
// than the limit has been read.
int ReadSclFileInput(void* context, char* buffer, int length);
