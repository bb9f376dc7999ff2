// CXRioConverter: the element forms that every RIO block uses.

#include "xrio/XRioConverter.h"

#include "xrio/XRioXml.h"

using namespace xrio_xml;

void CXRioConverter::WriteRioParam(xmlTextWriterPtr writer, const std::string& name, const std::string& value,
                                   const std::string& formula)
{
    // For a formula F the element holds Value, then ValueFormula with F, then a ValueRefList whose
    // RefParam has RefId F and the text "CUSTOM.ZM_GEN.F". Without a formula only Value is
    // written.
    Start(writer, name);
    Attribute(writer, "Type", "Parameter");
    Element(writer, "Value", value);
    if (!formula.empty()) {
        Element(writer, "ValueFormula", formula);
        Start(writer, "ValueRefList");
        WriteRefParam(writer, formula, "CUSTOM.ZM_GEN." + formula);
        End(writer);
    }
    End(writer);
}

void CXRioConverter::WriteRefParam(xmlTextWriterPtr writer, const std::string& refId, const std::string& text)
{
    Start(writer, "RefParam");
    // The attribute must precede the text, because writing text closes the start tag.
    Attribute(writer, "RefId", refId);
    xmlTextWriterWriteString(writer, X(text));
    End(writer);
}
