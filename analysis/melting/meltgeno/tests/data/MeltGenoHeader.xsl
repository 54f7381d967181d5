<?xml version="1.0" encoding="ISO-8859-1"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:template match="/"><xsl:text>"Analysis Name"&#9;Included&#9;Position&#9;"Sample Name"&#9;"Group"&#9;Resolution&#9;Score&#9;Manual Group&#9;"Status Codes"&#9;"Status Description"&#9;Call</xsl:text></xsl:template>
</xsl:stylesheet>
