object _defaultWithUI: T_defaultWithUIFrm
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  Caption = 'Script'
  OnCreate = FormCreate
end
