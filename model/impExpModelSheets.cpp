// The style sheets of the experiment summaries ("Experiment" and "ExperimentKit"): XSLT 1.0 turning a summary's
// XML into rich text. Both are stored as ISO-8859-1 text, as their declaration says (the kit's degree signs).

#include "model/impDUDuvModelSvc.h"

#include <string>

namespace BaseModel {

namespace {

// Opening half shared by both sheets. The xsl:stylesheet element stays open here, and the rules
// appended after it must close it. They must also define FilterTable, which the detection format
// rule calls, and whoever runs the sheet must register the EMFuncs functions. Detection formats
// are picked by a zero-based index, hence position() - 1: a DefFormatNdx of 2 picks the third
// item. A non-empty DefFormatName picks by name as well, so two formats can print if index and
// name disagree. Notes folds CR LF pairs before single line feeds, or "a", CR, LF, "b" would get
// two paragraph marks.
const char* const SheetStart = R"XSL(<?xml version="1.0" encoding="ISO-8859-1"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:EMFuncs="urn:ExpModelFunctions" extension-element-prefixes="EMFuncs">
<xsl:output method="text" encoding="ISO-8859-1"/>

<xsl:template match="text()"/>
<xsl:template match="list[@name='TemplateOwners']"/>

<xsl:template name="Header">
  <xsl:text>{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}{\f1\fnil MS Sans Serif;}}\viewkind4\uc1\pard\f0\fs16 </xsl:text>
</xsl:template>

<xsl:template name="ValueLine">
  <xsl:param name="label"/>
  <xsl:param name="value"/>
  <xsl:value-of select="$label"/><xsl:text> \b </xsl:text><xsl:value-of select="$value"/><xsl:text> \b0 \par </xsl:text>
</xsl:template>

<xsl:template name="YesNoText">
  <xsl:param name="value"/>
  <xsl:choose>
    <xsl:when test="string($value) = '1'"><xsl:text>Yes</xsl:text></xsl:when>
    <xsl:otherwise><xsl:text>No</xsl:text></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="Replace">
  <xsl:param name="text"/>
  <xsl:param name="search"/>
  <xsl:param name="by"/>
  <xsl:choose>
    <xsl:when test="contains($text, $search)">
      <xsl:value-of select="substring-before($text, $search)"/><xsl:value-of select="$by"/>
      <xsl:call-template name="Replace">
        <xsl:with-param name="text" select="substring-after($text, $search)"/>
        <xsl:with-param name="search" select="$search"/>
        <xsl:with-param name="by" select="$by"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="ShowPlateInfo">
  <xsl:variable name="plate" select="string(obj[@name='Protocol']/obj[@name='Programs']/prop[@name='PlateID'])"/>
  <xsl:if test="$plate != ''">
    <xsl:call-template name="ValueLine">
      <xsl:with-param name="label">Plate ID: </xsl:with-param>
      <xsl:with-param name="value" select="$plate"/>
    </xsl:call-template>
  </xsl:if>
</xsl:template>

<xsl:template name="Notes">
  <xsl:variable name="notes" select="string(prop[@name='Notes'])"/>
  <xsl:if test="$notes != ''">
    <xsl:text>Notes: \b </xsl:text>
    <!-- A line break may come as a carriage return (a character reference) or as the line feed the XML parser
         makes of one; each becomes one paragraph mark. -->
    <xsl:variable name="unified">
      <xsl:call-template name="Replace">
        <xsl:with-param name="text" select="$notes"/>
        <xsl:with-param name="search" select="'&#13;&#10;'"/>
        <xsl:with-param name="by" select="'&#13;'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:call-template name="Replace">
      <xsl:with-param name="text" select="translate(string($unified), '&#10;', '&#13;')"/>
      <xsl:with-param name="search" select="'&#13;'"/>
      <xsl:with-param name="by" select="' \par '"/>
    </xsl:call-template>
    <xsl:text> \b0 \par </xsl:text>
  </xsl:if>
</xsl:template>

<xsl:template name="CreationModificationInfo">
  <xsl:param name="withOriginal" select="false()"/>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Created on: </xsl:with-param>
    <xsl:with-param name="value" select="EMFuncs:ISOdateToLocalDate(string(prop[@name='Created']))"/>
  </xsl:call-template>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Created by: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='CreatedByName'])"/>
  </xsl:call-template>
  <xsl:if test="$withOriginal">
    <xsl:call-template name="ValueLine">
      <xsl:with-param name="label">Original Experiment: </xsl:with-param>
      <xsl:with-param name="value" select="string(prop[@name='ExperimentName'])"/>
    </xsl:call-template>
  </xsl:if>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Last modified on: </xsl:with-param>
    <xsl:with-param name="value" select="EMFuncs:ISOdateToLocalDate(string(prop[@name='LastModified']))"/>
  </xsl:call-template>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Last modified by: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='LastModifiedByName'])"/>
  </xsl:call-template>
</xsl:template>

<xsl:template match="obj[@name='Protocol']">
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template name="ProgramLine">
  <xsl:value-of select="position()"/><xsl:text>: \b </xsl:text><xsl:value-of select="prop[@name='name']"/>
  <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='Cycles']"/>
  <xsl:text> cycle(s)\tab </xsl:text><xsl:value-of select="prop[@name='AnalysisMode']"/><xsl:text> \b0 \par </xsl:text>
</xsl:template>

<xsl:template match="obj[@name='DetectionFormats']">
  <xsl:variable name="ndx" select="string(prop[@name='DefFormatNdx'])"/>
  <xsl:variable name="defName" select="string(prop[@name='DefFormatName'])"/>
  <xsl:for-each select="list[@name='emlist']/item[string(position() - 1) = $ndx or ($defName != '' and string(prop[@name='name']) = $defName)]">
    <xsl:text>\par Detection format: \par Name: \b </xsl:text><xsl:value-of select="prop[@name='name']"/><xsl:text> \b0 \par </xsl:text>
    <xsl:variable name="mode" select="string(prop[@name='MeasuringMode'])"/>
    <xsl:choose>
      <xsl:when test="$mode = 'hmmAutomatic'"><xsl:text>Integration time mode: \b Automatic \b0 \par</xsl:text></xsl:when>
      <xsl:when test="$mode = 'hmmDynamic'"><xsl:text>Integration time mode: \b Dynamic \b0 \par</xsl:text></xsl:when>
      <xsl:when test="$mode = 'hmmManual'"><xsl:text>Integration time mode: \b Manual \b0 \par</xsl:text></xsl:when>
    </xsl:choose>
    <xsl:text> \pard\tx720 \tx4320 \tx6480 \tx7920 \par Filter combinations: \par </xsl:text>
    <xsl:choose>
      <xsl:when test="$mode = 'hmmManual'">
        <xsl:text>Active \tab Name \tab Integration time \par \b </xsl:text>
        <xsl:for-each select=".//list[@name='emlist']/item">
          <xsl:call-template name="YesNoText"><xsl:with-param name="value" select="prop[@name='Active']"/></xsl:call-template>
          <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='name']"/>
          <xsl:text> (</xsl:text><xsl:value-of select="prop[@name='ExcitationWL']"/>
          <xsl:text>-</xsl:text><xsl:value-of select="prop[@name='EmissionWL']"/>
          <xsl:text>) \tab </xsl:text><xsl:value-of select="number(prop[@name='IntgrTime']) div 1000"/>
          <xsl:text> second(s) \par </xsl:text>
        </xsl:for-each>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="FilterTable"/>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:text> \b0</xsl:text>
  </xsl:for-each>
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template name="BlockName">
  <xsl:param name="id"/>
  <xsl:param name="silver" select="false()"/>
  <xsl:choose>
    <xsl:when test="$id = 'bt384TC4' or $id = 'bt384TC5'"><xsl:text>384 wells</xsl:text></xsl:when>
    <xsl:when test="$id = 'bt96TC5'"><xsl:text>96 wells</xsl:text></xsl:when>
    <xsl:when test="$id = 'btNone'"><xsl:text>Not defined</xsl:text></xsl:when>
    <xsl:when test="$silver and $id = 'bt384S'"><xsl:text>384 wells (silver)</xsl:text></xsl:when>
    <xsl:when test="$silver and $id = 'bt96S'"><xsl:text>96 wells (silver)</xsl:text></xsl:when>
    <xsl:otherwise><xsl:text>Unknown</xsl:text></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template match="obj[@name='BlockType']">
  <xsl:text>\par Block type: \b </xsl:text>
  <xsl:call-template name="BlockName"><xsl:with-param name="id" select="string(prop[@name='Id'])"/></xsl:call-template>
  <xsl:text> \b0 \par </xsl:text>
</xsl:template>

<xsl:template match="obj[@name='Container']">
  <xsl:text>\par Block type: \b </xsl:text>
  <xsl:call-template name="BlockName">
    <xsl:with-param name="id" select="string(prop[@name='Id'])"/>
    <xsl:with-param name="silver" select="true()"/>
  </xsl:call-template>
  <xsl:text> \b0 \par </xsl:text>
</xsl:template>
)XSL";

// Second half of the experiment sheet. The empty rule for * has a lower default priority than
// rules with a name or predicate, so it yields to them wherever it stands in the text. It also
// cuts off everything below the element it matches: a nested section prints only if each ancestor
// has a rule that applies templates to its children, as Protocol does for Programs. Sections come
// out in the order of the XML. The root rule writes the last brace, which closes the group that
// Header opens. A run in state rsActive ends with "and is not complete yet."; an unlisted state
// prints as its own text.
const char* const ExperimentRules = R"XSL(
<xsl:template match="*"/>

<xsl:template match="/Experiment">
  <xsl:call-template name="Header"/>
  <xsl:text>Experiment name: \b </xsl:text><xsl:value-of select="prop[@name='name']"/><xsl:text> \b0 \par \par </xsl:text>
  <xsl:call-template name="CreationModificationInfo"/>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Software version: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='SWVersion'])"/>
  </xsl:call-template>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Revision history complete: </xsl:with-param>
    <xsl:with-param name="value">
      <xsl:call-template name="YesNoText"><xsl:with-param name="value" select="prop[@name='RevsComplete']"/></xsl:call-template>
    </xsl:with-param>
  </xsl:call-template>
  <xsl:apply-templates select="*"/>
  <xsl:text>}</xsl:text>
</xsl:template>

<xsl:template match="run">
  <xsl:text>\par Run: \b </xsl:text>
  <xsl:variable name="state" select="string(prop[@name='State'])"/>
  <xsl:choose>
    <xsl:when test="$state = 'rsNotStarted'"><xsl:text>Not started</xsl:text></xsl:when>
    <xsl:otherwise>
      <xsl:text>Started at </xsl:text><xsl:value-of select="EMFuncs:ISOdateToLocalDate(string(prop[@name='StartTime']))"/>
      <xsl:text> and </xsl:text>
      <xsl:choose>
        <xsl:when test="$state = 'rsActive'"><xsl:text>is not complete yet.</xsl:text></xsl:when>
        <xsl:otherwise>
          <xsl:choose>
            <xsl:when test="$state = 'rsAborted'"><xsl:text>aborted</xsl:text></xsl:when>
            <xsl:when test="$state = 'rsCompleted'"><xsl:text>completed</xsl:text></xsl:when>
            <xsl:when test="$state = 'rsError'"><xsl:text>error occured</xsl:text></xsl:when>
            <xsl:otherwise><xsl:value-of select="$state"/></xsl:otherwise>
          </xsl:choose>
          <xsl:text> at </xsl:text><xsl:value-of select="EMFuncs:ISOdateToLocalDate(string(prop[@name='EndTime']))"/>
          <xsl:text>.</xsl:text>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:otherwise>
  </xsl:choose>
  <xsl:text> \b0 \par </xsl:text>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Instrument name: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='InstrumentName'])"/>
  </xsl:call-template>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Instrument ID: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='InstrumentID'])"/>
  </xsl:call-template>
  <xsl:call-template name="ShowPlateInfo"/>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Operator: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='Technician'])"/>
  </xsl:call-template>
  <xsl:call-template name="Notes"/>
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template match="obj[@name='Programs']">
  <xsl:text>\par Programs: \par\tx2160\tx3600 </xsl:text>
  <xsl:for-each select="list[@name='emlist']/item"><xsl:call-template name="ProgramLine"/></xsl:for-each>
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template name="FilterTable">
  <xsl:text>Active \tab Name \tab Melt factor \tab Quant factor \tab Max integration time \par \b </xsl:text>
  <xsl:for-each select=".//list[@name='emlist']/item">
    <xsl:call-template name="YesNoText"><xsl:with-param name="value" select="prop[@name='Active']"/></xsl:call-template>
    <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='name']"/>
    <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='MeltFactor']"/>
    <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='QuantFactor']"/>
    <xsl:text> \tab </xsl:text><xsl:value-of select="number(prop[@name='MaxIntgrTime']) div 1000"/>
    <xsl:text> second(s) \par </xsl:text>
  </xsl:for-each>
</xsl:template>

<xsl:template match="list[@name='AppliedTemplates']">
  <xsl:text>\par Applied templates: \par </xsl:text>
  <xsl:for-each select="item">
    <xsl:value-of select="position()"/><xsl:text>: \b </xsl:text><xsl:value-of select="."/><xsl:text> \b0 \par </xsl:text>
  </xsl:for-each>
</xsl:template>

<xsl:template match="prop[@name='MacroName']">
  <xsl:if test="string(.) != ''">
    <xsl:text>\par Macro: \b </xsl:text><xsl:value-of select="."/><xsl:text> \b0 \par </xsl:text>
  </xsl:if>
</xsl:template>

<xsl:template match="analyses">
  <xsl:if test="analysis">
    <xsl:text>\par Analysis modules: \par </xsl:text>
    <xsl:for-each select="analysis">
      <xsl:value-of select="position()"/><xsl:text>: \b </xsl:text><xsl:value-of select="prop[@name='name']"/>
      <xsl:text> (of type "</xsl:text><xsl:value-of select="prop[@name='shortname']"/>
      <xsl:text>") \b0 \par \pard\li720 </xsl:text>
      <xsl:call-template name="CreationModificationInfo"/>
      <xsl:call-template name="Notes"/>
      <xsl:text> \pard \par </xsl:text>
    </xsl:for-each>
  </xsl:if>
</xsl:template>

</xsl:stylesheet>
)XSL";

// The kit's rules; the degree signs are spliced in as the single ISO-8859-1 byte.
std::string KitRules() {
    // One byte, to agree with the ISO-8859-1 declaration at the top of the sheet. Typed straight
    // into a literal of a UTF-8 source file, the sign would become two bytes and show up as two
    // characters. It can't be written as an escape inside the rules either, because a raw literal
    // leaves escapes as they stand. It needs a literal of its own too: in "\xB0C" the C is a hex
    // digit and would be taken into the escape.
    const std::string deg = "\xB0";
    // The raw literals break off at each degree sign. At Target()XSL" the opening parenthesis is
    // text and the closing one belongs to the delimiter, so "Target(", the byte and "C)" join into
    // one heading. The catch-all rule searches its subtree in container mode; a Container found
    // there goes back to the default mode, where the shared rule prints it. Elements with a rule
    // of their own are searched only if that rule applies templates, so a container below Programs
    // stays hidden. Segments fill the acquisitions column only when ModeToStr gives Continuous,
    // and show the slope with at most two decimals: 2.256 prints as 2.26.
    return std::string(R"XSL(
<!-- Elements without a rule of their own produce nothing, but a container anywhere below them is shown. -->
<xsl:template match="*">
  <xsl:apply-templates select="*" mode="container"/>
</xsl:template>
<xsl:template match="obj[@name='Container']" mode="container">
  <xsl:apply-templates select="."/>
</xsl:template>
<xsl:template match="*" mode="container">
  <xsl:apply-templates select="*" mode="container"/>
</xsl:template>
<xsl:template match="text()" mode="container"/>

<xsl:template match="/ExperimentKit">
  <xsl:call-template name="Header"/>
  <xsl:text>Macro name: \b </xsl:text><xsl:value-of select="prop[@name='name']"/><xsl:text> \b0 \par \par </xsl:text>
  <xsl:call-template name="CreationModificationInfo"><xsl:with-param name="withOriginal" select="true()"/></xsl:call-template>
  <xsl:call-template name="ValueLine">
    <xsl:with-param name="label">Software version: </xsl:with-param>
    <xsl:with-param name="value" select="string(prop[@name='SWVersion'])"/>
  </xsl:call-template>
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template match="EMRoot | EMTemplate">
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template match="run">
  <xsl:call-template name="ShowPlateInfo"/>
  <xsl:call-template name="Notes"/>
  <xsl:apply-templates select="*"/>
</xsl:template>

<xsl:template match="obj[@name='Programs']">
  <xsl:text>\par Programs: \par\tx2160\tx3600 </xsl:text>
  <xsl:for-each select="list[@name='emlist']/item">
    <xsl:call-template name="ProgramLine"/>
    <xsl:apply-templates select="obj[@name='Segments']"/>
  </xsl:for-each>
  <xsl:text> \par</xsl:text>
  <xsl:text>.</xsl:text>
</xsl:template>

<xsl:template match="obj[@name='Segments']">
  <xsl:text>     Target()XSL") + deg + R"XSL(C) \tab Acquisition Mode \tab Hold (hh:mm:ss) \tab Ramp Rate ()XSL" + deg +
           R"XSL(C/s)\tab Acquisitions (per )XSL" + deg + R"XSL(C) \tab Sec Target ()XSL" + deg +
           R"XSL(C) \tab Step Size ()XSL" + deg + R"XSL(C) \tab Step Delay (cycles) \par </xsl:text>
  <xsl:for-each select="list[@name='emlist']/item">
    <xsl:variable name="mode" select="EMFuncs:ModeToStr(string(prop[@name='AcquisitionMode']))"/>
    <xsl:text>\b     </xsl:text><xsl:value-of select="prop[@name='Target']"/>
    <xsl:text>\tab </xsl:text><xsl:value-of select="$mode"/>
    <xsl:text>\tab </xsl:text><xsl:value-of select="EMFuncs:FormatToTime(string(prop[@name='Hold']))"/>
    <xsl:text>\tab </xsl:text><xsl:value-of select="format-number(number(prop[@name='Slope']), '##.##')"/>
    <xsl:text>\tab\tab </xsl:text>
    <xsl:if test="$mode = 'Continuous'"><xsl:value-of select="prop[@name='AcqPerDegree']"/></xsl:if>
    <xsl:text>\tab\tab\tab </xsl:text><xsl:value-of select="prop[@name='Target2']"/>
    <xsl:text>\tab\tab </xsl:text><xsl:value-of select="prop[@name='StepSize']"/>
    <xsl:text> \tab\tab </xsl:text><xsl:value-of select="prop[@name='StepDelay']"/>
    <xsl:text> \b0 \par </xsl:text>
  </xsl:for-each>
</xsl:template>

<xsl:template name="FilterTable">
  <xsl:text>Active \tab Name \tab Max integration time \tab Melt factor \tab Quant factor \par \b </xsl:text>
  <xsl:for-each select=".//list[@name='emlist']/item">
    <xsl:call-template name="YesNoText"><xsl:with-param name="value" select="prop[@name='Active']"/></xsl:call-template>
    <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='name']"/>
    <xsl:text> \tab </xsl:text><xsl:value-of select="number(prop[@name='MaxIntgrTime']) div 1000"/>
    <xsl:text> second(s) \tab </xsl:text><xsl:value-of select="prop[@name='MeltFactor']"/>
    <xsl:text> \tab </xsl:text><xsl:value-of select="prop[@name='QuantFactor']"/>
    <xsl:text> \par </xsl:text>
  </xsl:for-each>
</xsl:template>

<xsl:template match="analysis">
  <xsl:text>\par Analysis:  \b </xsl:text><xsl:value-of select="prop[@name='name']"/>
  <xsl:text> (of type "</xsl:text><xsl:value-of select="prop[@name='shortname']"/><xsl:text>") \b0 \par </xsl:text>
  <xsl:call-template name="Notes"/>
  <xsl:text> \pard </xsl:text>
</xsl:template>

</xsl:stylesheet>
)XSL";
}

// Appended piece by piece: GCC 12 mistakes the concatenation of a long literal for an out-of-bounds copy.
std::string Joined(const char* start, const std::string& rules) {
    std::string text;
    // Room for both halves up front, so that the appends need not move the text already copied.
    // The figure is a hint and not a limit: if the sheets outgrow it, the string reallocates and
    // the result is the same.
    text.reserve(16384);
    // The start has to go in first, because an XML declaration is only allowed at the very
    // beginning of a document. For the same reason SheetStart opens its raw literal directly
    // before the declaration: a line break or blank in between would make the parser reject the
    // sheet. The pointer must be non-null and end in a zero byte, since this append finds the
    // length by looking for it.
    text.append(start);
    // The rules begin with a line break, which is harmless between two templates, and end with the
    // closing tag of the stylesheet. Nothing may follow them except white space or comments. A
    // template name defined in both halves would be an error in XSLT 1.0, so a named template
    // belongs either in SheetStart or in both sets of rules, as FilterTable does.
    text.append(rules);
    return text;
}

} // namespace

// Gives the sheet for summaries whose root element is Experiment. A root that no rule names falls
// to the empty catch-all and yields no text, so the sheet has to be chosen by the kind of summary.
// Flags read as Yes only for the text 1; 0, true or a missing property print No. Integration times
// are divided by 1000, so 1500 prints as 1.5 second(s). A block id of bt384S prints as "384 wells
// (silver)" under Container but as Unknown under BlockType, which doesn't pass the silver
// parameter.
const std::string& ExperimentSummaryStyleSheet() {
    // Built on the first call and kept from then on. The language guards the initialisation of a
    // local static, so concurrent first calls still build it once, and if the build throws, the
    // next call tries again. ExperimentRules is a plain pointer and becomes a temporary
    // std::string for the call; Joined copies it before the temporary goes.
    static const std::string sheet = Joined(SheetStart, ExperimentRules);
    // The reference holds until the static is destroyed at program exit, so a caller need not copy
    // the text, but destructors of other statics must not count on it.
    return sheet;
}

// Gives the sheet for summaries whose root element is ExperimentKit. It shares SheetStart with the
// experiment sheet, so an edit there changes both summaries, while the rules differ on
// purpose-built points: a run prints only its plate ID and notes before its children, each program
// is followed by its segments, the filter table puts the integration time before the factors, and
// the creation block adds the original experiment's name.
const std::string& ExperimentKitSummaryStyleSheet() {
    // KitRules is called only in this initialiser, so the splicing is done once. The finished text
    // holds bytes above 0x7F that are not valid UTF-8. Hand it to the parser as raw bytes, so that
    // the encoding declaration applies; converting it to UTF-8 would mean changing the declaration
    // too.
    static const std::string sheet = Joined(SheetStart, KitRules());
    return sheet;
}

} // namespace BaseModel
