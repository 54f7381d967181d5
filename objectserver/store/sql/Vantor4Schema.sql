-- The object store's database: tables, generators and indexes of a new database (schema version 42,
-- store version 5.2). Run statement by statement, each committed on its own, in a database made with the
-- character set NONE: texts are kept byte for byte.
--
-- Identifiers of data rows are 64-bit numbers from g_data_id; metadata entries take theirs from g_xmc_id.
-- Flags are SMALLINT 0/1 (the store sets them as integers and reads them as text).
-- Foreign keys hold what the store's validation expects: the value tables of the metadata cache refer to a
-- data row and a metadata entry. Contents go with their data row.

create domain T_ID as bigint;
create domain T_FLAG as smallint default 0 not null check (value in (0, 1));
create domain T_CODE as char(1) character set none;
create domain T_UUID as varchar(255) character set none;

create generator g_data_id;
create generator g_xmc_id;

-- Versions of the database's structure (row RARADE) and of the store that uses it (row XDM).
create table version_information (
    object varchar(31) character set none not null,
    version varchar(31) character set none not null,
    constraint pk_version_information primary key (object)
);

-- Switches and settings of the store: ExternalData, BLOBData, TextStraddle, xdmDataCaching,
-- xdmDestroyDatabaseEnabled.
create table configuration_information (
    config_item varchar(64) character set none not null,
    item_enabled T_FLAG,
    config_value blob sub_type text character set none,
    constraint pk_configuration_information primary key (config_item)
);

-- The data types; is_special_xml marks the types whose data the metadata cache indexes.
create table l_data_type (
    code T_CODE not null,
    description varchar(31) character set none,
    is_special_xml T_FLAG,
    constraint pk_l_data_type primary key (code)
);

-- One row per data object: its identifier and type.
create table data (
    id T_ID not null,
    data_type T_CODE not null,
    constraint pk_data primary key (id),
    constraint fk_data_type foreign key (data_type) references l_data_type (code)
);

-- Texts in segments of at most 32,765 bytes, numbered from 1.
create table data_text (
    id T_ID not null,
    seq integer not null,
    data varchar(32765) character set none,
    constraint pk_data_text primary key (id, seq),
    constraint fk_data_text_data foreign key (id) references data (id) on delete cascade
);

-- Binary contents (and texts of the BLOB and straddling stores), one large object per data row.
create table data_binary (
    id T_ID not null,
    data blob sub_type binary,
    constraint pk_data_binary primary key (id),
    constraint fk_data_binary_data foreign key (id) references data (id) on delete cascade
);

-- Entities: type I independent, D dependent.
create table entity (
    uuid T_UUID not null,
    entity_type T_CODE not null,
    data_id T_ID,
    revision integer not null,
    constraint pk_entity primary key (uuid)
);
create index entity_data_id_x on entity (data_id);

-- Links between two entities A and B: type O directional, G generic.
create table link (
    uuid T_UUID not null,
    a T_UUID not null,
    b T_UUID not null,
    link_type T_CODE not null,
    revision integer not null,
    data_id T_ID,
    constraint pk_link primary key (uuid)
);
create index link_a_x on link (a);
create index link_b_x on link (b);
create index link_data_id_x on link (data_id);

-- One row per archived revision of an entity (E) or link (L): action C create, U update, D delete.
create table archive (
    object_type T_CODE not null,
    uuid T_UUID not null,
    revision integer not null,
    archive_action T_CODE not null,
    is_sticky T_FLAG,
    change_note_id T_ID,
    when_archived timestamp,
    object_metadata_id T_ID,
    data_id T_ID,
    constraint pk_archive primary key (object_type, uuid, revision)
);
create index archive_data_id_x on archive (data_id);

-- Metadata entries of the XML metadata cache: a path descriptor (tag) and a value type T, N or Z.
create table xml_metadata_cache (
    id integer not null,
    uid varchar(255) character set none not null,
    tag varchar(8000) character set none,
    cache_type T_CODE not null,
    constraint pk_xml_metadata_cache primary key (id),
    constraint uq_xml_metadata_cache_uid unique (uid)
);

-- The values found by the metadata entries in XML data: text, number, date and time.
create table xmc_text (
    xmc_id integer not null,
    cached_value varchar(4000) character set none,
    data_id T_ID not null,
    constraint fk_xmc_text_entry foreign key (xmc_id) references xml_metadata_cache (id) on delete cascade,
    constraint fk_xmc_text_data foreign key (data_id) references data (id) on delete cascade
);

create table xmc_numeric (
    xmc_id integer not null,
    cached_value double precision,
    data_id T_ID not null,
    constraint fk_xmc_numeric_entry foreign key (xmc_id) references xml_metadata_cache (id) on delete cascade,
    constraint fk_xmc_numeric_data foreign key (data_id) references data (id) on delete cascade
);
create index xmc_numeric_value_x on xmc_numeric (xmc_id, cached_value);

create table xmc_datetime (
    xmc_id integer not null,
    cached_value timestamp,
    data_id T_ID not null,
    constraint fk_xmc_datetime_entry foreign key (xmc_id) references xml_metadata_cache (id) on delete cascade,
    constraint fk_xmc_datetime_data foreign key (data_id) references data (id) on delete cascade
);
create index xmc_datetime_value_x on xmc_datetime (xmc_id, cached_value);

-- Data rows waiting for the metadata cache to index them.
create table "XMC_QUEUE" ("ID" T_ID not null);
create index "XMC_QUEUE_ID_X" on "XMC_QUEUE" ("ID");

insert into l_data_type (code, description, is_special_xml) values ('N', 'none', 0);
insert into l_data_type (code, description, is_special_xml) values ('B', 'binary', 0);
insert into l_data_type (code, description, is_special_xml) values ('T', 'text', 0);
insert into l_data_type (code, description, is_special_xml) values ('X', 'XML', 1);

insert into version_information (object, version) values ('RARADE', '42');
insert into version_information (object, version) values ('XDM', '5.2');

-- Every switch is present and off: contents in text rows, no data caching, no database destruction.
insert into configuration_information (config_item, item_enabled, config_value) values ('ExternalData', 0, null);
insert into configuration_information (config_item, item_enabled, config_value) values ('BLOBData', 0, null);
insert into configuration_information (config_item, item_enabled, config_value) values ('TextStraddle', 0, null);
insert into configuration_information (config_item, item_enabled, config_value) values ('xdmDataCaching', 0, null);
insert into configuration_information (config_item, item_enabled, config_value) values ('xdmDestroyDatabaseEnabled', 0, null);
