object FuzzForm: TFuzzForm
  Left = 2147483647
  Width = 2147483647
  Height = 60
  object PickChar1: TPickChar
    Left = 2147483600
    Top = 8
    Width = 1000
    AutoSize = False
    Caption = '&Far'
  end
end
