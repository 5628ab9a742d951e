object FuzzForm: TFuzzForm
  Left = -2147483648
  Top = -2147483648
  Width = 300
  Height = 200
  object PickChar1: TPickChar
    Left = -2147483648
    Top = -2147483648
    Width = 2147483647
    Height = 2147483647
    AutoSize = False
    object CheckBox1: TCheckBox
      Left = 2147483647
      Top = 2147483647
      Width = 2147483647
      Height = 2147483647
      object Label1: TLabel
        Left = -2147483648
        Top = 2147483647
        Width = 1000
        Height = 1000
        AutoSize = False
        Caption = 'deep'
      end
    end
  end
end
