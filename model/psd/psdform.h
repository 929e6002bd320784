// Element and attribute names of the driver's PSD XML definition files. Every reader and writer
// of the definition format uses these texts, so the format's vocabulary lives in one place.
// Private to the model: only the model, its tests and its fuzz target include this header.
#pragma once

namespace qz {

inline constexpr const char* PSDFORM_PSD_ELEMENT = "psd";
inline constexpr const char* PSDFORM_PSD_ATTR_VERSION = "version";
inline constexpr const char* PSDFORM_MODEL_ELEMENT = "model";
inline constexpr const char* PSDFORM_MODEL_ATTR_ID = "id";
inline constexpr const char* PSDFORM_CLONEMODEL_ELEMENT = "clonemodel";
inline constexpr const char* PSDFORM_CLONEMODEL_ATTR_ID = "id";
inline constexpr const char* PSDFORM_ITEM_ELEMENT = "item";
inline constexpr const char* PSDFORM_ITEM_ATTR_CATEGORY = "category";
inline constexpr const char* PSDFORM_ITEM_ATTR_NAME = "name";
inline constexpr const char* PSDFORM_ITEM_ATTR_DEFAULTVALUE = "default";
inline constexpr const char* PSDFORM_ITEM_ATTR_TYPE = "type";
inline constexpr const char* PSDFORM_ITEM_ATTR_HIDDEN = "hidden";
inline constexpr const char* PSDFORM_ITEM_ATTR_PRIORITY = "priority";
inline constexpr const char* PSDFORM_PICKONE_ELEMENT = "pickone";
inline constexpr const char* PSDFORM_PICKONE_ATTR_NAME = "name";
inline constexpr const char* PSDFORM_RANGE_ELEMENT = "range";
inline constexpr const char* PSDFORM_RANGE_ATTR_MIN = "min";
inline constexpr const char* PSDFORM_RANGE_ATTR_MAX = "max";
inline constexpr const char* PSDFORM_RANGE_ATTR_MAGNIFICATION = "magnification";
inline constexpr const char* PSDFORM_STRING_ELEMENT = "string";
inline constexpr const char* PSDFORM_STRING_ATTR_MIN = "min";
inline constexpr const char* PSDFORM_STRING_ATTR_MAX = "max";
inline constexpr const char* PSDFORM_STRING_ATTR_CHARTYPE = "chartype";
inline constexpr const char* PSDFORM_STRING_ATTR_REQUIRED = "required";
inline constexpr const char* PSDFORM_TABLE_ELEMENT = "table";
inline constexpr const char* PSDFORM_TABLE_ATTR_COLUMNS = "columns";
inline constexpr const char* PSDFORM_NONE_ELEMENT = "none";
inline constexpr const char* PSDFORM_CONSTRAINT_ELEMENT = "constraint";
inline constexpr const char* PSDFORM_CONSTRAINT_ATTR_FIXVALUE = "fixvalue";
inline constexpr const char* PSDFORM_CONDITION_ELEMENT = "condition";
inline constexpr const char* PSDFORM_CONDITION_ATTR_EXPRESSION = "expression";
inline constexpr const char* PSDFORM_OPTION_ELEMENT = "option";
inline constexpr const char* PSDFORM_OPTION_ATTR_ID = "id";
inline constexpr const char* PSDFORM_LOCALOPTION_ELEMENT = "localoption";
inline constexpr const char* PSDFORM_LOCALOPTION_ATTR_ID = "id";
inline constexpr const char* PSDFORM_OPTIONATTRIBUTE_ELEMENT = "optionattribute";
inline constexpr const char* PSDFORM_OPTIONATTRIBUTE_ATTR_NAME = "name";
inline constexpr const char* PSDFORM_OPTIONATTRIBUTE_ATTR_VALUE = "value";

// Marker attribute of "innerdata.psd": its presence lets an item bring children and new names.
inline constexpr const char* PSDFORM_ITEM_ATTR_INNERITEM = "inneritem";

} // namespace qz
