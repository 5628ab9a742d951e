object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Left = 8
    Top = 8
    Caption = '&'#233'clair'
  end
  object CheckBox1: TCheckBox
    Left = 8
    Top = 40
    Caption = '&'#304'stanbul'
  end
  object Label1: TLabel
    Left = 8
    Top = 70
    Caption = '&'#128512' and &&'
  end
end
