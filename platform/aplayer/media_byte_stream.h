// Media Foundation's view of a ByteSource: an IMFByteStream that the source reader demuxes.
// It also answers IMFAttributes with the content type and the address, by which Media
// Foundation picks the container's handler.
#pragma once
#include <mfidl.h>

#include <memory>
#include <string>

#include "byte_source.h"

// The stream holds one reference for the caller. content_type may be empty.
IMFByteStream* CreateMediaByteStream(std::shared_ptr<ByteSource> source, const std::wstring& origin,
                                     const std::wstring& content_type);

// The MIME type Media Foundation expects for a name's extension ("video/mp4" for ".mp4");
// empty when the extension is not one we know.
std::wstring ContentTypeForName(const std::string& name);
